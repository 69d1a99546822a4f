/*
 * Runs the favourites and history stores against a real database, opened in a scratch folder for
 * each test. The fixture opens the library, stores the single AppDataUnique record and initialises
 * its manager before a test body starts, because restoring favourites also adds their groups to
 * that record. Tests build works with work(), run each write to its end through the managers, and
 * read back by list, isFavorite or the collection itself. A work's site type, address and site id
 * make its identifier, so writes that agree on these three replace one another. Reads by list
 * leave chapters on disk, which several tests depend on.
 */
#include "database/favorite_item.h"
#include "database/history_item.h"

#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "model/field_json.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

namespace {

// The address doubles as the name, and site id and type are fixed, so two works made with the same
// url share one record identifier whatever group or chapters they are given.
SearchItem work(const char* url, const char* group = nullptr, int chapters = 0) {
    SearchItem item = SearchItem::create(
        {.siteId = QStringLiteral("s1"), .name = QString::fromUtf8(url), .url = QString::fromUtf8(url), .siteType = 4});
    if (group) item.group = QString::fromUtf8(group);
    for (int i = 0; i < chapters; ++i) {
        ChapterItem chapter;
        chapter.name = QStringLiteral("第%1章").arg(i);
        chapter.url = QStringLiteral("/c/%1").arg(i);
        item.mutableChapters().push_back(chapter);
    }
    return item;
}

class Library : public ::testing::Test {
protected:
    // As a member it exists before the constructor body opens the database under
    // applicationSupport(), and it outlives the destructor body that lets the database go.
    ScratchFolders folders;
    Library() {
        DataBaseUtils::setDatabase(Store::Database::open(
            Folders::applicationSupport(), QStringLiteral("korviDB"),
            {Store::Database::registrar<FavoriteItem>(), Store::Database::registrar<HistoryItem>(),
             Store::Database::registrar<AppDataUnique>()}));
        // The record is committed before initialization() runs; the group test below adds to it
        // and reads it back by its fixed identifier.
        runTask(AppDataUniqueMange::collection().put(AppDataUnique::create()));
        AppDataUniqueMange::initialization();
    }
    ~Library() override { DataBaseUtils::setDatabase(nullptr); }
};

QByteArray bytes(const char* text) { return QByteArray(text); }

}  // namespace

// The second update differs from the first only in its group, which is no part of the identifier,
// so it replaces the record instead of adding one.
TEST_F(Library, OneWorkIsOneFavouriteWhateverItsGroups) {
    runTask(FavoriteManage::update(work("/book/7", "A")));
    runTask(FavoriteManage::update(work("/book/7", "B")));
    const auto all = FavoriteManage::list();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].searchItem->group, QStringLiteral("B"));

    // An unset site type enters the key text as the word null: FavoriteItem, null, /u and s1 are
    // joined without separators. With the type set, the same place holds 4.
    SearchItem untyped = work("/u");
    untyped.siteType.reset();
    EXPECT_EQ(FavoriteItem{untyped}.recordId(), recordIdHash(u"FavoriteItemnull/us1"));
    EXPECT_EQ(FavoriteItem{work("/book/7")}.recordId(), recordIdHash(u"FavoriteItem4/book/7s1"));
}

TEST_F(Library, AddKeepsAndUpdateKeepsItsOwnCreateTime) {
    std::int64_t now = 1'000'000;
    // The override counts a thousand times finer than createTime: it returns 1,000,000,000 and
    // addFavorite is expected to stamp 1,000,000.
    const Clock::Override clock([&] { return now * 1000; });
    SearchItem item = work("/b");
    item.createTime = 5;
    // update() stores the creation time it is handed, here 5, while addFavorite() below replaces
    // it by the current time.
    runTask(FavoriteManage::update(item));
    EXPECT_EQ(FavoriteManage::isFavorite(item)->searchItem->createTime, 5);
    runTask(FavoriteManage::addFavorite(item));
    EXPECT_EQ(FavoriteManage::isFavorite(item)->searchItem->createTime, now);
    // The result tells whether a record was there to remove; a work that was not stored gives
    // false, not an error.
    EXPECT_FALSE(runTask(FavoriteManage::removeFavorite(work("/other"))));
    EXPECT_TRUE(runTask(FavoriteManage::removeFavorite(item)));
    EXPECT_FALSE(FavoriteManage::isFavorite(item));
}

TEST_F(Library, ShelfReadsLeaveChaptersOnDiskButNeverLoseThem) {
    runTask(FavoriteManage::update(work("/long", nullptr, 300)));
    auto listed = FavoriteManage::list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].searchItem->chapters.isLoaded());
    // The copy still has its chapters unloaded. The update must fetch all 300 from the old record
    // before it overwrites that record, or changing a group would empty the book.
    SearchItem regrouped = *listed[0].searchItem;
    regrouped.group = QStringLiteral("新组");
    runTask(FavoriteManage::update(regrouped));
    // Read through the collection rather than list(), then asked for its chapters, so that the
    // count is that of the rewritten record.
    const auto stored = FavoriteManage::collection().get(FavoriteItem{regrouped}.recordId());
    EXPECT_EQ(stored->searchItem->group, QStringLiteral("新组"));
    EXPECT_EQ(stored->searchItem->chapterList().size(), 300u);
}

TEST_F(Library, HistoryDropsTheChapterListOfItsCopyOnly) {
    SearchItem item = work("/h", nullptr, 300);
    runTask(HistoryManage::update(item));
    // The chapters are dropped from what is stored, not from the caller's object, which may still
    // be in use for reading.
    EXPECT_EQ(item.chapterList().size(), 300u);
    const auto entries = HistoryManage::list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].searchItem->chapterList().empty());
    EXPECT_EQ(entries[0].searchItem->chaptersCount, 0);
    // Without a work there is nothing to build the key text from, so asking for the identifier
    // throws instead of giving one that all empty entries would share.
    EXPECT_THROW(HistoryItem{}.recordId(), Store::StoreError);
}

TEST_F(Library, BackupAndRestoreRoundTripWithChapters) {
    const SearchItem original = work("/a", "A|B", 3);
    runTask(FavoriteManage::update(original));
    runTask(FavoriteManage::update(work("/b")));
    const Json backup = FavoriteManage::backup();
    ASSERT_EQ(backup.size(), 2u);
    const std::string text = JsonText::dump(backup);
    // With the store emptied first, whatever is found afterwards must have come from the text.
    runTask(FavoriteManage::clear());
    EXPECT_EQ(runTask(FavoriteManage::restore(QByteArray::fromStdString(text))), 2);
    const auto back = FavoriteManage::isFavorite(work("/a"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->searchItem->chapterList().size(), 3u);
    EXPECT_EQ(back->searchItem->group, QStringLiteral("A|B"));
    // The search id of the original comes back with the record; a restore does not draw a new one.
    EXPECT_EQ(back->searchItem->searchId, original.searchId);
}

TEST_F(Library, RestoresOfBadContentStoreNothing) {
    ToastSpy toasts;
    // The brackets balance, so this is well-formed JSON nested 5000 deep. It has to end as a
    // refusal with a toast like other bad content.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const struct {
        QByteArray content;
        std::int64_t result;
        const char* toast;
    } cases[] = {
        {bytes("[]"), 0, nullptr},
        {bytes("[null]"), 0, nullptr},  // a null element is skipped
        {bytes("{}"), -1, "恢复收藏失败!格式不正确"},
        {bytes("[1]"), -1, "恢复收藏失败!"},
        {bytes(R"([{"url":"/x"},{"url":5}])"), -1, "恢复收藏失败!"},
        {bytes("[{\"url\":\"/x\""), -1, "恢复收藏失败!"},
        {bytes("[\"\xff\"]"), -1, "恢复收藏失败!"},
        {QByteArray::fromStdString(deep), -1, "恢复收藏失败!"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the count of one below speaks of this case alone.
        toasts.messages.clear();
        EXPECT_EQ(runTask(FavoriteManage::restore(c.content)), c.result) << c.content.left(40).constData();
        if (c.toast) {
            ASSERT_EQ(toasts.messages.size(), 1);
            // Only the beginning is compared, as a reason may follow the fixed words.
            EXPECT_TRUE(toasts.messages[0].startsWith(QString::fromUtf8(c.toast))) << toasts.messages[0].toStdString();
        } else {
            EXPECT_TRUE(toasts.messages.isEmpty());
        }
    }
    // One case puts a good /x before an element with a numeric url. A count of 0 after the loop
    // shows that a single bad element keeps the whole list out.
    EXPECT_EQ(FavoriteManage::collection().count(), 0);
    EXPECT_EQ(runTask(HistoryManage::restore(bytes("{}"))), -1);
    EXPECT_EQ(toasts.messages.last(), QStringLiteral("恢复历史失败!格式不正确"));
}

TEST_F(Library, RestoringTheSameWorkTwiceKeepsTheLaterOne) {
    // The result counts the elements taken from the list, not the records left: both have the same
    // address, site and type, so 2 is returned and one record remains.
    const auto n = runTask(FavoriteManage::restore(bytes(
        R"([{"url":"/x","siteId":"s","siteType":4,"name":"first"},{"url":"/x","siteId":"s","siteType":4,"name":"second"}])")));
    EXPECT_EQ(n, 2);
    const auto all = FavoriteManage::list();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].searchItem->name, QStringLiteral("second"));
}

TEST_F(Library, LocalSearchLooksInNamesDescriptionsAuthorsAndTags) {
    SearchItem a = work("/a");
    // Found by the keyword abc, so case does not matter; li finds the author Li in the same way,
    // and 玄 finds a tag by a part of it.
    a.name = QStringLiteral("XABCX");
    SearchItem b = work("/b");
    b.author = QStringList{QStringLiteral("Wang"), QStringLiteral("Li")};
    SearchItem c = work("/c");
    c.tags = QStringList{QStringLiteral("玄幻")};
    for (const auto& item : {a, b, c}) runTask(FavoriteManage::update(item));
    using namespace SearchItemQuery;
    // One match among the four fields is enough, and a field that is unset simply does not match.
    const auto keyword = [](const QString& k) {
        return anyOf({authorElementContains(k), descriptionContains(k), nameContains(k), tagsElementContains(k)});
    };
    EXPECT_EQ(FavoriteManage::where(keyword(QStringLiteral("abc"))).size(), 1u);
    EXPECT_EQ(FavoriteManage::where(keyword(QStringLiteral("li"))).size(), 1u);
    EXPECT_EQ(FavoriteManage::where(keyword(QStringLiteral("玄"))).size(), 1u);
    EXPECT_EQ(FavoriteManage::where(keyword(QStringLiteral("none"))).size(), 0u);
}

TEST_F(Library, RestoredGroupsJoinTheShelfsGroupList) {
    runTask(AppDataUniqueMange::addFavoriteGroup(QStringLiteral("B")));
    EXPECT_EQ(runTask(FavoriteManage::restore(bytes(R"([{"url":"/x","group":"A||B"},{"url":"/y","group":"A|C"}])"))),
              2);
    // The groups are split at each bar, empty pieces are dropped and known ones are not repeated:
    // B was there, A||B adds A, and A|C adds C, in the order met.
    EXPECT_EQ(AppDataUniqueMange::favoriteGroupModel()->groups,
              (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    // Writes run in order, so awaiting an empty transaction waits for those queued before it.
    // Without it the record could be read too early.
    runTask(DataBaseUtils::require().write([](Store::WriteTransaction&) {}));  // the group writes have landed
    const auto stored = AppDataUniqueMange::collection().get(AppDataUnique::fixedRecordId);
    // The stored property is JSON text, hence the search for the name with its quotes.
    EXPECT_TRUE(stored->favoriteDisplayGroup->contains(QStringLiteral("\"C\"")));
}
