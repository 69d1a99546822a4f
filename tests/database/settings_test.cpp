// The settings record and the records embedded in it.
#include "database/app_data_unique.h"
#include "database/database.h"
#include "model/field_json.h"
#include "settings_fixture.h"
#include "stored_form.h"
#include "utils/hash.h"

#include <gtest/gtest.h>

namespace {

// An AreaTap as stored, with its cells as free text.
struct StoredTap {
    // Plain text cells let a test store spellings that OperationType lacks, such as "Menu", and
    // let it read back the exact text written for a cell.
    Text topLeft, topCenter, topRight, centerLeft, center, centerRight, bottomLeft, bottomCenter, bottomRight;
};
// A MagnetHistoryItem as stored, hash included.
struct StoredHistory {
    // In MagnetHistoryItem the hash is computed by the hashCode() method; here it is an ordinary
    // optional field, so a hash that was stored without a value can be seen as std::nullopt.
    Int hashCode;
    Int time;
    Text value;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the primary template, so it cannot
// move into the unnamed namespace above. It must also come before the first use of StoredTap's
// fields.
template <>
inline const auto fieldsOf<StoredTap> = std::tuple{
    Field{"topLeft", &StoredTap::topLeft},         Field{"topCenter", &StoredTap::topCenter},
    Field{"topRight", &StoredTap::topRight},       Field{"centerLeft", &StoredTap::centerLeft},
    Field{"center", &StoredTap::center},           Field{"centerRight", &StoredTap::centerRight},
    Field{"bottomLeft", &StoredTap::bottomLeft},   Field{"bottomCenter", &StoredTap::bottomCenter},
    Field{"bottomRight", &StoredTap::bottomRight},
};
template <>
inline const auto fieldsOf<StoredHistory> = std::tuple{
    Field{"hashCode", &StoredHistory::hashCode},
    Field{"time", &StoredHistory::time},
    Field{"value", &StoredHistory::value},
};

// The checks compare with == and not for truth: for an optional Bool, EXPECT_TRUE would pass on a
// stored false, as it asks whether a value is present.
TEST(SettingsRecord, ConstructorGivesTheDefaults) {
    const AppDataUnique record = AppDataUnique::create();
    EXPECT_EQ(record.audioRepeatMode, 1);
    EXPECT_EQ(record.discoverSelectType, -1);
    EXPECT_EQ(record.httpTimeOut, 15);
    EXPECT_EQ(record.httpConnectTimeOut, 15);
    EXPECT_EQ(record.novelIndentation, 2);
    // In hexadecimal the two colours are 0xFFF5DEB3 and 0xFF000000. Both exceed 2147483647, so the
    // fields need more room than a signed 32-bit integer has.
    EXPECT_EQ(record.novelBackgroundColor, 4294303411);
    EXPECT_EQ(record.novelFontColor, 4278190080);
    EXPECT_EQ(record.novelFontSize, 20.0);
    EXPECT_EQ(record.novelFooterHeight, 15.0);
    EXPECT_EQ(record.novelCustomConfig, QStringLiteral("{}"));
    EXPECT_EQ(record.favoriteDisplayGroup, QString());
    EXPECT_EQ(record.webdavPassword, QString());
    for (const Bool& on : {record.autoBackup, record.enableWebdav, record.novelShowSystemInfo, record.showMangaInfo})
        EXPECT_EQ(on, true);
    EXPECT_EQ(record.novelFontBold, false);
    EXPECT_EQ(record.novelTTSRate, 0.5);
    EXPECT_EQ(record.novelVoices, QStringLiteral("{}"));
    EXPECT_EQ(record.magnetConfig, MagnetConfigItem::defaultConfig());
    EXPECT_EQ(record.magnetConfig->timeOut, 30);
    EXPECT_EQ(record.novelThemes, std::vector<NovelTheme>{});
    EXPECT_EQ(record.novelAreaTap, AreaTap::defaultGrid());

    // Given arguments stay; unset ones take the default.
    const AppDataUnique given = AppDataUnique::create({.themeMode = 2, .novelFontSize = std::nullopt});
    EXPECT_EQ(given.themeMode, 2);
    EXPECT_EQ(given.novelFontSize, 20.0);

    EXPECT_EQ(record.recordId(), recordIdHash(u"AppDataUnique"));
    // The constant has its top bit set, so the id is a negative number as std::int64_t; the cast
    // allows comparing it in its unsigned form.
    EXPECT_EQ(std::uint64_t(record.recordId()), 0xA43995F343008DCFull);
}

// The names come in byte order, where capitals precede small letters: novelTTSRate is at 41 and
// novelThemes at 42 because 'T' sorts before 'h'. A property added in the middle moves the ones
// after it, which the sampled positions are there to show.
TEST(SettingsRecord, StoredSchemasKeepTheirNamesAndOrder) {
    const auto names = Store::Schema<AppDataUnique>::propertyNames();
    // Has to be an ASSERT: with fewer names, the reads up to names[60] below would run past the
    // end.
    ASSERT_EQ(names.size(), 61u);
    EXPECT_EQ(names[0], "audioEnableSearch");
    EXPECT_EQ(names[1], "audioRepeatMode");
    EXPECT_EQ(names[14], "magnetConfig");
    EXPECT_EQ(names[41], "novelTTSRate");
    EXPECT_EQ(names[42], "novelThemes");
    EXPECT_EQ(names[60], "webdavServer");
    EXPECT_EQ(Store::Schema<AppDataUnique>::id(), 4827845022806254544);
    EXPECT_EQ(Store::Schema<MagnetConfigItem>::id(), 3785076959450606250);
    EXPECT_EQ(Store::Schema<MagnetHistoryItem>::id(), -3478874543481500207);
    EXPECT_EQ(Store::Schema<NovelTheme>::id(), 3330674678180371236);
    EXPECT_EQ(Store::Schema<AreaTap>::id(), -6900055337637240940);
    EXPECT_EQ(Store::Schema<MagnetConfigItem>::propertyNames(),
              (std::vector<std::string_view>{"history", "lastUpdateTime", "subscribeTracker", "timeOut", "trackers"}));
    // The hash is part of the stored layout although the item computes it from its value.
    EXPECT_EQ(Store::Schema<MagnetHistoryItem>::propertyNames(),
              (std::vector<std::string_view>{"hashCode", "time", "value"}));
    EXPECT_EQ(Store::Schema<AreaTap>::propertyNames().front(), "bottomCenter");
    EXPECT_EQ(Store::Schema<AreaTap>::propertyNames().back(), "topRight");
}

// toString() puts the type's name before the member's, while label() gives the text for display.
// Neither is the stored form: a tap cell is stored as the bare "menu" or "last".
TEST(SettingsRecord, EnumerationsHaveTheirTextsAndLabels) {
    EXPECT_EQ(toString(SearchScope::locale), QStringLiteral("SearchScope.locale"));
    EXPECT_EQ(label(SearchScope::online), QStringLiteral("规则内容"));
    EXPECT_EQ(toString(SearchOption::accurate), QStringLiteral("SearchOption.accurate"));
    EXPECT_EQ(label(SearchOption::none), QStringLiteral("默认"));
    EXPECT_EQ(toString(SearchSiteRuleType::novel), QStringLiteral("SearchSiteRuleType.novel"));
    EXPECT_EQ(label(SearchSiteRuleType::rss), QStringLiteral("RSS"));
    EXPECT_EQ(label(SearchSiteRuleType::novel), QStringLiteral("文字"));
    EXPECT_EQ(toString(OperationType::menu), QStringLiteral("OperationType.menu"));
}

TEST_F(SettingsStore, UnsetValuesReadBackAsDefaultsExceptTheTwoNonArguments) {
    // Plain construction leaves the values unset, unlike create(). afterRead() then fills in the
    // defaults, but passes over novelTTSRate and novelVoices, which create() alone sets to 0.5 and
    // "{}".
    AppDataUnique blank;
    blank.afterRead();
    EXPECT_EQ(blank.novelFontSize, 20.0);
    EXPECT_EQ(blank.novelAreaTap, AreaTap::defaultGrid());
    EXPECT_FALSE(blank.novelTTSRate);
    EXPECT_FALSE(blank.novelVoices);

    runTask(settings().put(AppDataUnique{}));  // every property stored as having no value
    // Reading through the store must end like the direct afterRead() call above. An unset font
    // size therefore does not survive a round trip: it comes back as 20.
    const AppDataUnique back = stored();
    EXPECT_EQ(back.novelFontSize, 20.0);
    EXPECT_EQ(back.audioRepeatMode, 1);
    EXPECT_EQ(back.magnetConfig, MagnetConfigItem::defaultConfig());
    EXPECT_FALSE(back.novelTTSRate);
    EXPECT_FALSE(back.novelVoices);
}

TEST_F(SettingsStore, RoundTripsAndReplacesTheOneRecord) {
    AppDataUnique record = AppDataUnique::create();
    record.novelFontSize = 31.5;
    record.httpProxy = QStringLiteral("127.0.0.1:8080");
    record.novelTTSRate = 1.25;
    record.novelThemes = std::vector{NovelTheme{.name = QStringLiteral("夜"), .bgColor = 0xFF000000}, NovelTheme{}};
    // The cell is set to none, the next one is unset. These are different states, and both have to
    // survive storage.
    record.novelAreaTap->center = OperationType::none;
    record.novelAreaTap->topLeft.reset();
    // The second item has no value, and hashCode() throws for such an item. Writing must cope with
    // that and store the hash as unset.
    record.magnetConfig->history =
        std::vector{MagnetHistoryItem{QStringLiteral("magnet:?xt=urn:btih:A"), 7}, MagnetHistoryItem{}};
    // Defaults are filled in for the outer record, not inside an embedded one that is present, so
    // this timeOut stays unset where a missing magnetConfig would have come back with 30.
    record.magnetConfig->timeOut.reset();
    runTask(settings().put(record));
    const AppDataUnique back = stored();
    EXPECT_EQ(back.novelFontSize, 31.5);
    EXPECT_EQ(back.httpProxy, record.httpProxy);
    EXPECT_EQ(back.novelTTSRate, 1.25);
    EXPECT_EQ(back.novelThemes, record.novelThemes);
    EXPECT_EQ(back.novelThemes->at(1).name, std::nullopt);
    EXPECT_EQ(back.novelAreaTap->center, OperationType::none);
    EXPECT_FALSE(back.novelAreaTap->topLeft);
    ASSERT_EQ(back.magnetConfig->history->size(), 2u);
    // The time needs its own check, because two history items with the same value are equal
    // whatever their times.
    EXPECT_EQ(back.magnetConfig->history->at(0).time, 7);
    EXPECT_FALSE(back.magnetConfig->history->at(1).value);  // an item without a link is still stored
    EXPECT_FALSE(back.magnetConfig->timeOut);               // not 30

    // The record id is fixed, so a second put overwrites the first. The font size going from 31.5
    // back to 20 shows that nothing of the old record is kept.
    runTask(settings().put(AppDataUnique::create()));
    EXPECT_EQ(settings().ids(), std::vector<std::int64_t>{AppDataUnique::fixedRecordId});
    EXPECT_EQ(stored().novelFontSize, 20.0);
}

TEST_F(SettingsStore, WebdavPasswordIsStoredOnlyProtected) {
    const QString password = QStringLiteral("s3cret-密码");
    AppDataUnique record = AppDataUnique::create({.webdavAccount = QStringLiteral("me"), .webdavPassword = password});
    runTask(settings().put(record));

    // Reads the raw bytes by SQL, since stored() would hand back the password already opened.
    Store::Statement row(DataBaseUtils::require().readConnection(), "SELECT head FROM \"AppDataUnique\"");
    ASSERT_TRUE(row.step());
    const QByteArray head = row.blob(0).toByteArray();
    // Looks for the password as UTF-16 and then as UTF-8. size() counts 16-bit units, hence the
    // doubling: these 9 units make 18 bytes.
    EXPECT_FALSE(head.contains(QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)));
    EXPECT_FALSE(head.contains(password.toUtf8()));
    EXPECT_EQ(stored().webdavPassword, password);

    // Under another user's key the password cannot be opened, and reads as empty; the rest is intact.
    ScratchFolders elsewhere;
    // The row is unchanged and the database still open; what differs is the key. A failure to open
    // one value must not make the whole read fail.
    const AppDataUnique foreign = stored();
    EXPECT_EQ(foreign.webdavPassword, QString());
    EXPECT_EQ(foreign.webdavAccount, QStringLiteral("me"));
}

TEST(EmbeddedSettings, MagnetConfigCopiesAndHistoryEquality) {
    MagnetConfigItem first = MagnetConfigItem::defaultConfig();
    const MagnetConfigItem second = MagnetConfigItem::defaultConfig();
    // Changing one default config must not show in another, so defaultConfig() may not hand out a
    // shared history.
    first.history->push_back({QStringLiteral("magnet:?xt=urn:btih:ABC"), 1});
    EXPECT_TRUE(second.history->empty());

    EXPECT_EQ(first.copyWith().timeOut, 30);
    // An argument of std::nullopt means "keep", so copyWith() cannot clear timeOut; that takes a
    // reset() on the member.
    EXPECT_EQ(first.copyWith(std::nullopt).timeOut, 30);
    EXPECT_EQ(first.copyWith(60).timeOut, 60);
    EXPECT_EQ(first.copyWith(60).history, first.history);
    EXPECT_EQ(first.timeOut, 30);

    // Equality and hash go by the value and ignore the time: the same link seen at 1 and at 99
    // counts as one item. Equal items must have equal hashes, so the two rules have to change
    // together.
    const MagnetHistoryItem early{QStringLiteral("magnet:?xt=urn:btih:ABC"), 1};
    const MagnetHistoryItem late{QStringLiteral("magnet:?xt=urn:btih:ABC"), 99};
    EXPECT_EQ(early, late);
    EXPECT_EQ(early.hashCode(), late.hashCode());
    EXPECT_NE(early, (MagnetHistoryItem{QStringLiteral("magnet:?xt=urn:btih:ABD"), 1}));
    EXPECT_THROW(MagnetHistoryItem{}.hashCode(), std::logic_error);

    EXPECT_EQ(MagnetHistoryItem(QStringLiteral("magnet:?xt=urn:btih:ABC"), 42).toString(),
              QStringLiteral(R"({"value":"magnet:?xt=urn:btih:ABC","time":42})"));
    // An unset time is written as null here, whereas NovelTheme leaves unset members out of its
    // JSON.
    EXPECT_EQ(MagnetHistoryItem(QStringLiteral("a"), std::nullopt).toString(),
              QStringLiteral(R"({"value":"a","time":null})"));

    // Reading the encoded item as a StoredHistory shows the hash that was really written, which
    // MagnetHistoryItem itself offers only through its method.
    const StoredHistory written = reencoded<StoredHistory>(early);
    EXPECT_EQ(written.hashCode, early.hashCode());
    EXPECT_EQ(written.time, 1);
    EXPECT_EQ(reencoded<StoredHistory>(MagnetHistoryItem{}).hashCode, std::nullopt);
}

// Members appear in the order name, img, fit, filter, bgColor, textColor, not alphabetically. A
// filter of 0 is a set value and is written.
TEST(EmbeddedSettings, NovelThemeLeavesUnsetMembersOut) {
    const NovelTheme theme{.name = QStringLiteral("A"), .bgColor = 1};
    EXPECT_EQ(JsonText::dumpQ(theme.toJson()), QStringLiteral(R"({"name":"A","bgColor":1})"));
    const NovelTheme full{QStringLiteral("n"), QStringLiteral("i.png"), 2, 0, 3, 4};
    EXPECT_EQ(JsonText::dumpQ(full.toJson()),
              QStringLiteral(R"({"name":"n","img":"i.png","fit":2,"filter":0,"bgColor":3,"textColor":4})"));
}

TEST(EmbeddedSettings, TapCellsReadOnlyTheirExactNames) {
    StoredTap stored;
    // Matching is by exact spelling: "menu" is read, while "Menu" and the empty text become unset
    // cells and raise no error. "none" is a real operation and must not be mistaken for an unset
    // cell.
    stored.center = QStringLiteral("menu");
    stored.topLeft = QStringLiteral("Menu");
    stored.topRight = QStringLiteral("");
    stored.bottomLeft = QStringLiteral("none");
    const AreaTap tap = reencoded<AreaTap>(stored);
    EXPECT_EQ(tap.center, OperationType::menu);
    EXPECT_EQ(tap.bottomLeft, OperationType::none);
    EXPECT_FALSE(tap.topLeft);
    EXPECT_FALSE(tap.topRight);
    EXPECT_FALSE(tap.bottomRight);
    EXPECT_EQ(reencoded<StoredTap>(AreaTap::defaultGrid()).topLeft, QStringLiteral("last"));
}

// Cells are numbered row by row from 0 to 8. In a window of 300 by 600 each is 100 wide and 200
// high, so (150, 300) is column 1 of row 1, cell 1 * 3 + 1 = 4. A tap on an inner border belongs
// to the cell after it, and one outside the window to the nearest cell.
TEST(EmbeddedSettings, TapsFallInTheirCellUpToTheEdges) {
    const QSizeF window(300, 600);
    struct Case {
        QPointF tap;
        int cell;
    };
    for (const auto& [tap, cell] : std::vector<Case>{
             {{0, 0}, 0},
             {{99.9, 199.9}, 0},
             {{100, 0}, 1},
             {{299.9, 0}, 2},
             {{150, 300}, 4},
             {{0, 400}, 6},
             {{300, 600}, 8},  // the far edges belong to the last cell
             {{300, 0}, 2},
             {{0, 600}, 6},
             {{-5, -5}, 0},
             {{1000, 1000}, 8},
         }) {
        EXPECT_EQ(AreaTap::cellAt(tap, window), cell) << tap.x() << "," << tap.y();
    }
    // With no size there are no columns to divide by. The result is cell 0, although (10, 10) lies
    // beyond both far edges and would otherwise be drawn to cell 8.
    EXPECT_EQ(AreaTap::cellAt({10, 10}, QSizeF(0, 0)), 0);

    const AreaTap grid = AreaTap::defaultGrid();
    EXPECT_EQ(grid.operationAt({150, 300}, window), OperationType::menu);
    EXPECT_EQ(grid.operationAt({10, 10}, window), OperationType::last);
    EXPECT_EQ(grid.operationAt({10, 590}, window), OperationType::next);
    EXPECT_EQ(grid.operationAt({300, 600}, window), OperationType::next);

    AreaTap partial;  // unset cells act as the default grid's
    // An explicit none overrides the default grid's "last" in this cell; only an unset cell falls
    // back to the grid.
    partial.topLeft = OperationType::none;
    EXPECT_EQ(partial.operationAt({10, 10}, window), OperationType::none);
    EXPECT_EQ(partial.operationAt({150, 300}, window), OperationType::menu);
}
