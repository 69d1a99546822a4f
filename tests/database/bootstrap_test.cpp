// The database bootstrap: one schema step per launch, and what each step does to stored data.
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/novel_content_filter.h"
#include "database/site_rule_manage.h"
#include "model/field_json.h"
#include "store_fixture.h"
#include "support/run_task.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>

namespace {

class Bootstrap : public ::testing::Test {
protected:
    ScratchFolders folders;
    // Runs before the folders member is destroyed, so the database is let go while its folder
    // still exists.
    ~Bootstrap() override { DataBaseUtils::setDatabase(nullptr); }

    // A launch of the application: a fresh process opens the database anew.
    static void launch() {
        // Letting go of the current database first makes init open the file again, so what a test
        // sees afterwards has come through storage.
        DataBaseUtils::setDatabase(nullptr);
        runTask(DataBaseUtils::init());
    }
    // Needs an open database that holds the settings record, so call it after a launch. It reads
    // the collection itself and not the copy held by AppDataUniqueMange.
    static std::int64_t storedVersion() {
        return DataBaseUtils::require()
            .collection<AppDataUnique>()
            .get(AppDataUnique::fixedRecordId)
            ->dbVersion.value();
    }
    // Stores a newly made settings record with this version; the matching step runs at the next
    // launch, not here.
    static void setVersion(std::int64_t version) {
        AppDataUnique record = AppDataUnique::create();
        record.dbVersion = version;
        runTask(DataBaseUtils::require().collection<AppDataUnique>().put(record));
    }
    // Site and type are the same for all works, so the address and the group are what tell them
    // apart.
    static SearchItem work(const char* url, const char* group) {
        return SearchItem::create({.siteId = QStringLiteral("s1"),
                                   .url = QString::fromUtf8(url),
                                   .siteType = 4,
                                   .group = QString::fromUtf8(group)});
    }
    // Favourites as version 3 and earlier kept them: under their former identifier.
    static void storeUnderFormerIdentifier(const std::vector<FavoriteItem>& favorites) {
        // The list is captured by value, so the task does not depend on the caller's vector. putAs
        // files each favourite under the given key instead of its own recordId.
        runTask(DataBaseUtils::require().write([favorites](Store::WriteTransaction& tx) {
            for (const auto& favorite : favorites) tx.putAs(favorite.recordIdOld(), favorite);
        }));
    }
};

}  // namespace

TEST_F(Bootstrap, OneStepPerLaunchUpToTheCurrentVersion) {
    launch();
    setVersion(1);
    // Starting from 1, four launches read 2, 3, 4 and 4: one step each, and none once the current
    // version is reached.
    for (const std::int64_t expected : {2, 3, 4, 4}) {
        launch();
        EXPECT_EQ(storedVersion(), expected);
    }
    ASSERT_TRUE(AppDataUniqueMange::appDataUnique());
    // The settings held in memory must agree with the stored record after the last step.
    EXPECT_EQ(AppDataUniqueMange::appDataUnique()->dbVersion, 4);
}

// A new library is made at the current version, so that its favourites are never re-keyed at a later start.
TEST_F(Bootstrap, ANewLibraryStartsAtTheCurrentVersion) {
    launch();
    EXPECT_EQ(storedVersion(), 4);
    runTask(FavoriteManage::update(work("/a", "在读")));
    // The identifiers are noted before two more launches; a step that filed favourites anew would
    // show as a changed list.
    const std::vector<std::int64_t> ids = FavoriteManage::collection().ids();
    launch();
    launch();
    EXPECT_EQ(storedVersion(), 4);
    EXPECT_EQ(FavoriteManage::collection().ids(), ids);
    // A library of an older program that holds rules but no settings record takes every step.
    DataBaseUtils::setDatabase(nullptr);
    // From here on a second, empty set of folders is used, which is why the database was let go
    // first.
    const ScratchFolders older;
    runTask(DataBaseUtils::init());
    // init has just written a settings record. Clearing it and then adding a rule gives a library
    // with content but no recorded version.
    runTask(DataBaseUtils::require().collection<AppDataUnique>().clear());
    runTask(SiteRuleManage::updateAll({SiteRule::create({.siteId = QStringLiteral("s1")})}));
    launch();
    // Such a library counts as version 1, so a single launch brings it to 2.
    EXPECT_EQ(storedVersion(), 2);
}

TEST_F(Bootstrap, UnknownVersionsRunNoStep) {
    // One value lies above the known versions and one below. Both must be left as found, neither
    // raised nor reset.
    for (const std::int64_t version : {7, -1}) {
        launch();
        setVersion(version);
        launch();
        EXPECT_EQ(storedVersion(), version);
    }
}

TEST_F(Bootstrap, VersionTwoGivesRulesTabsAndOneFilterGroup) {
    launch();
    setVersion(1);
    // Three starting points: no list of discover rules, an empty list, and no list but an old
    // single rule to convert.
    SiteRule bare = SiteRule::create({.siteName = QStringLiteral("bare")});
    bare.discoverRules.reset();
    SiteRule kept = SiteRule::create({.siteName = QStringLiteral("kept")});
    kept.discoverRules = std::vector<DiscoverRule>{};
    SiteRule legacy = SiteRule::create({.siteName = QStringLiteral("legacy")});
    legacy.discoverRules.reset();
    SearchRule old;
    old.requestUrl = QStringLiteral("@js:return params.tabIndex");
    // The old form keeps two tabs, A with filter "k" and B with filter "j", in one JSON text. The
    // step turns each tab into a discover rule of its own.
    old.moreKeys =
        QStringLiteral(R"({"list":[{"title":"A","requestFilters":[{"key":"k","items":[{"title":"x","value":"1"}]}]},)"
                       R"({"title":"B","requestFilters":[{"key":"j","items":[{"title":"y","value":"2"}]}]}]})");
    legacy.discoverRule = old;
    legacy.searchRule = old;
    runTask(SiteRuleManage::updateAll({bare, kept, legacy}));

    launch();
    EXPECT_EQ(storedVersion(), 2);
    auto& rules = DataBaseUtils::require().collection<SiteRule>();
    // A missing list becomes an empty one, while the list that was already empty stays so.
    EXPECT_EQ(rules.get(bare.recordId())->discoverRules, std::vector<DiscoverRule>{});
    EXPECT_EQ(rules.get(kept.recordId())->discoverRules, std::vector<DiscoverRule>{});
    const SiteRule converted = *rules.get(legacy.recordId());
    ASSERT_EQ(converted.discoverRules->size(), 2u);
    EXPECT_EQ((*converted.discoverRules)[1].name, QStringLiteral("B"));
    // Each tab now has its own script, so the tab number is set ahead of the old code. B is the
    // second tab and gets 1, counted from zero.
    EXPECT_TRUE((*converted.discoverRules)[1].searchRule->requestUrl->startsWith(
        QStringLiteral("@js:\nparams.tabIndex = 1;\n")));
    const Json filters = JsonText::parse(*converted.searchRule->moreKeys);
    ASSERT_EQ(filters["requestFilters"].size(), 1u);
    EXPECT_EQ(filters["requestFilters"][0]["key"], "k");  // only the first tab's filters stay
}

TEST_F(Bootstrap, SearchRulesThatNeedNoConversionStayAsTheyAre) {
    // The inputs include an object already in the new form, text that is not JSON, and JSON whose
    // top level is an array. They must come back unchanged and without an exception.
    for (const char* moreKeys : {R"({"requestFilters":[]})", "not json", "", "[1]"}) {
        SiteRule rule = SiteRule::create();
        SearchRule search;
        search.moreKeys = QString::fromUtf8(moreKeys);
        rule.searchRule = search;
        EXPECT_EQ(DataBaseUtils::convertSearchRule(rule), search) << moreKeys;
    }
}

TEST_F(Bootstrap, VersionThreeGivesFavouritesTheirRulesTransportSwitch) {
    launch();
    setVersion(2);
    SiteRule withSwitch = SiteRule::create({.siteId = QStringLiteral("s1")});
    withSwitch.switchNetworkAdapter = true;
    runTask(SiteRuleManage::update(withSwitch));
    // No stored rule has the site "gone", so the step finds nothing to copy for this favourite.
    SearchItem orphan = work("/orphan", "");
    orphan.siteId = QStringLiteral("gone");
    std::vector<FavoriteItem> favorites = {FavoriteItem{work("/a", "A")}, FavoriteItem{orphan}};
    // Cleared so that a value found after the launch can have come only from the step.
    for (auto& favorite : favorites) favorite.searchItem->switchNetworkAdapter.reset();
    storeUnderFormerIdentifier(favorites);

    launch();
    EXPECT_EQ(storedVersion(), 3);
    auto& stored = DataBaseUtils::require().collection<FavoriteItem>();
    // Looked up by the former identifier because this step fills in the switch but does not
    // re-key; that belongs to version 4.
    EXPECT_EQ(stored.get(favorites[0].recordIdOld())->searchItem->switchNetworkAdapter, true);
    // Without a rule the switch must stay unset, which is not the same as false.
    EXPECT_FALSE(stored.get(favorites[1].recordIdOld())->searchItem->switchNetworkAdapter);
}

TEST_F(Bootstrap, VersionFourReKeysEveryFavouriteExactlyOnce) {
    launch();
    setVersion(3);
    std::vector<FavoriteItem> favorites;
    for (int i = 0; i < 120; ++i)
        favorites.push_back(FavoriteItem{work(QStringLiteral("/book/%1").arg(i).toUtf8().constData(), "G")});
    // These two differ in group alone and share one recordId, so they end as a single favourite:
    // 120 + 1 = 121.
    favorites.push_back(FavoriteItem{work("/twice", "A")});
    favorites.push_back(FavoriteItem{work("/twice", "B")});
    storeUnderFormerIdentifier(favorites);

    launch();
    EXPECT_EQ(storedVersion(), 4);
    auto& stored = DataBaseUtils::require().collection<FavoriteItem>();
    EXPECT_EQ(stored.count(), 121);
    for (const auto& favorite : favorites) {
        // Each favourite must be found under its new key and be gone from the former one, so
        // nothing is left stored twice.
        EXPECT_TRUE(stored.get(favorite.recordId()));
        EXPECT_FALSE(stored.get(favorite.recordIdOld()));
    }
}

TEST_F(Bootstrap, AFailedStepLeavesTheVersionForTheNextLaunch) {
    launch();
    setVersion(3);
    storeUnderFormerIdentifier({FavoriteItem{work("/a", "A")}});
    // Comes after the favourite is stored, since from here on writes to this collection fail.
    breakWrites("FavoriteItem");
    DataBaseUtils::setDatabase(nullptr);
    // The broken trigger lives in the file: this launch fails in its step.
    EXPECT_THROW(runTask(DataBaseUtils::init()), Store::StoreError);
    // The version must not move ahead of the data: had it become 4, the next launch would skip the
    // step and leave favourites under former identifiers.
    EXPECT_EQ(storedVersion(), 3);
    // The triggers are part of the file and outlast a launch, so both have to be dropped before
    // the step can succeed.
    Store::Statement(DataBaseUtils::require().readConnection(), "DROP TRIGGER \"fail_FavoriteItem_INSERT\"").run();
    Store::Statement(DataBaseUtils::require().readConnection(), "DROP TRIGGER \"fail_FavoriteItem_DELETE\"").run();
    launch();
    EXPECT_EQ(storedVersion(), 4);
}

namespace {

// The stored forms of the content filters, as the file holds them.
std::vector<QByteArray> filterHeads(const QString& path) {
    // Reads the file through SQLite directly, because the typed collection offers no way to see a
    // property that the program does not know.
    std::vector<QByteArray> heads;
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT head FROM NovelContentFilter", -1, &statement, nullptr);
    // If the query could not be prepared, the statement is null and the list stays empty, which
    // the caller's size check reports. Each blob is copied into a QByteArray, as SQLite's pointer
    // holds only until the next step.
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        heads.emplace_back(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                           sqlite3_column_bytes(statement, 0));
    // Has to come before closing: sqlite3_close refuses a connection that still has an open
    // statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return heads;
}

QByteArray utf16(const QString& text) {
    // size() counts 16-bit units, so the byte length is twice that: the four characters of the
    // note give 8 bytes.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

}  // namespace

// A library of another version, kept as it was written: its content filters lack "topTime" and hold a
// property "zzNote" that this program does not know. It opens, reads what it holds, and keeps the note
// through a rewrite.
TEST_F(Bootstrap, ALibraryOfAnotherPropertyListOpensAndKeepsWhatItHolds) {
    const QString path = QDir(Folders::applicationSupport()).filePath(QStringLiteral("korviDB.sqlite"));
    QDir().mkpath(Folders::applicationSupport());
    // Must precede the first launch, which would otherwise create a library at this path;
    // QFile::copy does not overwrite and would return false.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVI_OLDER_LIBRARY), path));
    // QFile::copy carries over the source's permissions, so a read-only original would give a
    // library that cannot be written.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString note = u"旧版备注"_qs;
    launch();
    auto filters = NovelContentFulterManage::getAllSync();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].src, u"广告"_qs);
    EXPECT_EQ(filters[0].enable, true);
    // The property missing from the file reads as unset, not as zero.
    EXPECT_FALSE(filters[0].topTime);
    filters[0].topTime = 99;
    // The object passed in has no field for the note, so the note survives only if the store
    // carries over what the row already held.
    runTask(NovelContentFulterManage::update(filters[0]));
    // Another launch makes the second reading come from the file.
    launch();
    filters = NovelContentFulterManage::getAllSync();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].topTime, 99);
    const auto stored = filterHeads(path);
    ASSERT_EQ(stored.size(), 1u);
    // Searches the raw stored bytes, where text is kept as UTF-16.
    EXPECT_TRUE(stored[0].contains(utf16(note))) << "the note the program does not know is kept";
}
