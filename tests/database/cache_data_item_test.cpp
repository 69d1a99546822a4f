// The content cache: keys, the deletions of one work, one chapter, all but local books and local books alone.
#include "store_fixture.h"

#include "support/run_task.h"

#include <set>

namespace {

CacheDataItem cached(const char* siteId, const char* searchUrl, std::int64_t chapterIndex, const char* content,
                     std::int64_t time = 1) {
    CacheDataItem item;
    item.siteId = QString::fromUtf8(siteId);
    item.searchUrl = QString::fromUtf8(searchUrl);
    item.chapterIndex = chapterIndex;
    item.content = QString::fromUtf8(content);
    item.time = time;
    return item;
}

class ContentCache : public LibraryStores {
protected:
    // Stores each record, one commit after another.
    static void put(const std::vector<CacheDataItem>& items) {
        for (const auto& item : items) runTask(CacheDataItemManage::update(item));
    }
    // The key parts of every stored record, "siteId|searchUrl|chapterIndex".
    static std::set<QString> stored() {
        std::set<QString> out;
        for (const auto& item : CacheDataItemManage::collection().all())
            out.insert(item.siteId + QLatin1Char('|') + item.searchUrl + QLatin1Char('|') +
                       QString::number(item.chapterIndex));
        return out;
    }
    // Writes run in order, so once this one has committed, every write started before it has too.
    static void settle() { runTask(CacheDataItemManage::remove(0)); }

    void fill() {
        put({cached("s1", "/book/7", 0, "[\"a\"]"), cached("s1", "/book/7", 1, "[\"b\"]"),
             cached("s1", "/book/8", 0, "[\"c\"]"), cached("s2", "/book/7", 0, "[\"d\"]"), cached("k1", "", 0, "42"),
             cached("localBook", "/home/u/书.txt", 0, "[\"e\"]"), cached("LocalBook", "/x", 0, "[\"f\"]")});
    }
};

}  // namespace

TEST_F(ContentCache, AKeyHoldsOneRecordAndTheLatestWriteWins) {
    put({cached("s1", "/book/7", 12, "[\"old\"]", 100)});
    put({cached("s1", "/book/7", 12, "[\"new\"]", 200)});
    const auto back =
        CacheDataItemManage::getSync(CacheDataItem::idOf(QStringLiteral("s1"), QStringLiteral("/book/7"), 12));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, cached("s1", "/book/7", 12, "[\"new\"]", 200));
    EXPECT_EQ(runTask(CacheDataItemManage::get(back->recordId())), back);
    EXPECT_FALSE(runTask(CacheDataItemManage::get(12345)));
    EXPECT_EQ(CacheDataItemManage::collection().count(), 1);

    // A script value under k1 and a chapter of site k1 without address share the key text CacheDataItemk1--0.
    put({cached("k1", "", 0, "\"script\"")});
    put({cached("k1", "", 0, "[\"chapter\"]")});
    EXPECT_EQ(CacheDataItemManage::getSync(recordIdHash(u"CacheDataItemk1--0"))->content,
              QStringLiteral("[\"chapter\"]"));

    // An empty content is stored as such and reads back empty.
    put({cached("s1", "/book/9", 0, "")});
    EXPECT_EQ(
        CacheDataItemManage::getSync(CacheDataItem::idOf(QStringLiteral("s1"), QStringLiteral("/book/9"), 0))->content,
        QString());
}

TEST_F(ContentCache, DeleteCacheRemovesOneWorkAndRemoveOneRecord) {
    fill();
    runTask(CacheDataItemManage::deleteCache(QStringLiteral("s1"), QStringLiteral("/book/7")));
    EXPECT_EQ(stored(), (std::set<QString>{QStringLiteral("s1|/book/8|0"), QStringLiteral("s2|/book/7|0"),
                                           QStringLiteral("k1||0"), QStringLiteral("localBook|/home/u/书.txt|0"),
                                           QStringLiteral("LocalBook|/x|0")}));
    // Comparison is exact: another case names another work.
    runTask(CacheDataItemManage::deleteCache(QStringLiteral("S1"), QStringLiteral("/book/8")));
    EXPECT_EQ(stored().size(), 5u);

    runTask(CacheDataItemManage::remove(CacheDataItem::idOf(QStringLiteral("k1"), QString(), 0)));
    runTask(CacheDataItemManage::remove(CacheDataItem::idOf(QStringLiteral("k1"), QString(), 0)));
    EXPECT_EQ(stored().size(), 4u);
    EXPECT_FALSE(stored().contains(QStringLiteral("k1||0")));
}

TEST_F(ContentCache, ClearKeepsLocalBooksAndClearLocalRemovesOnlyThem) {
    fill();
    runTask(CacheDataItemManage::clear());
    settle();
    EXPECT_EQ(stored(), (std::set<QString>{QStringLiteral("localBook|/home/u/书.txt|0")}));

    fill();
    runTask(CacheDataItemManage::clearLocal());
    settle();
    EXPECT_EQ(stored().size(), 6u);
    EXPECT_FALSE(stored().contains(QStringLiteral("localBook|/home/u/书.txt|0")));
    EXPECT_TRUE(stored().contains(QStringLiteral("LocalBook|/x|0")));
}

TEST_F(ContentCache, TheSiteIdIndexFindsRecordsOfOneSite) {
    fill();
    const auto& indexes = CacheDataItemManage::collection().spec().indexes;
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].field, "siteId");
    const auto found = CacheDataItemManage::collection().whereIndexEquals("siteId", QStringLiteral("s1"));
    EXPECT_EQ(found.size(), 3u);
    EXPECT_TRUE(CacheDataItemManage::collection().whereIndexEquals("siteId", QStringLiteral("S1")).empty());
}

TEST_F(ContentCache, ValuesMissingFromTheStoredFormReadAsEmptyAndTheNullMarker) {
    // Only chapterIndex and content were written: one null, one property short of the rest.
    Store::ByteWriter head;
    head.varint(2);
    head.tag(Store::Tag::Null);
    head.tag(Store::Tag::Null);
    putRawRow("CacheDataItem", 77, head.bytes);
    const auto back = CacheDataItemManage::getSync(77);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->chapterIndex, Store::nullInt);
    EXPECT_EQ(back->time, Store::nullInt);
    EXPECT_TRUE(back->content.isEmpty());
    EXPECT_TRUE(back->siteId.isEmpty());
    EXPECT_TRUE(back->searchUrl.isEmpty());
}
