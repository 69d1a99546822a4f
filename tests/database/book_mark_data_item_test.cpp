// The bookmark store: one record per book, changed atomically so that quick changes never lose one another.
#include "store_fixture.h"

#include "support/run_task.h"
#include "utils/clock.h"

namespace {

// Page and description follow from the chapter index, so mark("甲", 3) has page 30 and "第3章". Equal
// arguments give equal items, which lets tests compare whole bookmarks.
BookMarkItem mark(const char* text, std::int64_t chapterIndex = 1) {
    BookMarkItem item;
    item.chapterIndex = chapterIndex;
    item.page = chapterIndex * 10;
    item.desc = QStringLiteral("第%1章").arg(chapterIndex);
    item.text = QString::fromUtf8(text);
    return item;
}

QStringList texts(const BookMarkDataItem& record) {
    QStringList out;
    for (const auto& item : record.items) out << item.text.value_or(QStringLiteral("<none>"));
    return out;
}

const QString s1 = QStringLiteral("s1");
const QString book7 = QStringLiteral("/book/7");
// Must stay below s1 and book7: objects at namespace scope in one file are initialised in the
// order they are written.
const std::int64_t book7Id = BookMarkDataItem::idOf(s1, book7, 4);

using BookMarks = LibraryStores;

}  // namespace

TEST_F(BookMarks, QuickAdditionsAllSurviveAndDuplicatesAreRefused) {
    // The clock's value is a thousand times the stored time: 5,000,000 here becomes 5000 in the
    // record.
    const Clock::Override clock([] { return std::int64_t(5000) * 1000; });
    // The reader does not wait for its writes: three at once, none awaited.
    BookMarkDataItemManage::addBookMark(s1, book7, 4, mark("甲", 1));
    BookMarkDataItemManage::addBookMark(s1, book7, 4, mark("乙", 2));
    BookMarkDataItemManage::addBookMark(s1, book7, 4, mark("甲", 3));
    // Waiting for this last addition also covers the three before it, which the checks below rely
    // on. It is refused although its chapter is 9 and the stored one is 2, so a duplicate is
    // judged by text.
    EXPECT_FALSE(runTask(BookMarkDataItemManage::addBookMark(s1, book7, 4, mark("乙", 9))));

    const auto record = BookMarkDataItemManage::getSync(book7Id);
    ASSERT_TRUE(record);
    EXPECT_EQ(texts(*record), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    // The third addition had the same text with chapter 3; the earlier bookmark stays whole and is
    // not overwritten.
    EXPECT_EQ(record->items[0], mark("甲", 1));
    EXPECT_EQ(record->siteId, s1);
    EXPECT_EQ(record->searchUrl, book7);
    EXPECT_EQ(record->siteType, 4);
    EXPECT_EQ(record->time, 5000);

    // Another site type is another book.
    EXPECT_TRUE(runTask(BookMarkDataItemManage::addBookMark(s1, book7, 2, mark("甲"))));
    // The site type is part of the identifier, so the same site and address with type 2 make a
    // second record.
    EXPECT_EQ(BookMarkDataItemManage::collection().count(), 2);
}

TEST_F(BookMarks, RemovingTheLastBookmarkKeepsTheRecordWithAnEmptyList) {
    const Clock::Override clock([] { return std::int64_t(7000) * 1000; });
    runTask(BookMarkDataItemManage::addBookMark(s1, book7, 4, mark("甲")));
    {
        // This inner clock is in force while the record is changed, so a change that stamped the
        // time again would leave 9000.
        const Clock::Override later([] { return std::int64_t(9000) * 1000; });
        BookMarkDataItemManage::addBookMark(s1, book7, 4, mark("乙"));
        BookMarkDataItemManage::removeBookMarks(s1, book7, 4, QStringLiteral("甲"));
        // The result is the number of bookmarks removed. One means that the addition of 乙, which
        // nobody awaited, had already taken effect.
        EXPECT_EQ(runTask(BookMarkDataItemManage::removeBookMarks(s1, book7, 4, QStringLiteral("乙"))), 1);
    }
    const auto record = BookMarkDataItemManage::getSync(book7Id);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->items.empty());
    EXPECT_EQ(record->time, 7000);  // the creation time, kept by every change

    // Removing from a book without a record creates none.
    EXPECT_EQ(runTask(BookMarkDataItemManage::removeBookMarks(s1, QStringLiteral("/other"), 4, QStringLiteral("甲"))),
              0);
    EXPECT_EQ(BookMarkDataItemManage::collection().count(), 1);
    EXPECT_FALSE(BookMarkDataItemManage::getSync(BookMarkDataItem::idOf(s1, QStringLiteral("/other"), 4)));
}

TEST_F(BookMarks, UpdateStoresTheWholeRecord) {
    // Deliberately unsorted, with a time that comes from no clock and an item left at its
    // defaults: update has to store the record as given.
    BookMarkDataItem record(book7, s1, 4, 123, {mark("c", 3), mark("a", 1), BookMarkItem{}});
    runTask(BookMarkDataItemManage::update(record));
    EXPECT_EQ(BookMarkDataItemManage::getSync(book7Id), record);

    // Storing a shorter list must replace the old one; a merge would bring the erased first
    // bookmark back.
    record.items.erase(record.items.begin());
    runTask(BookMarkDataItemManage::update(record));
    EXPECT_EQ(BookMarkDataItemManage::getSync(book7Id)->items, record.items);
    EXPECT_FALSE(BookMarkDataItemManage::getSync(book7Id + 1));
}

TEST_F(BookMarks, ABookAndACachedChapterWithTheSameKeyTextLiveApart) {
    CacheDataItem chapter;
    chapter.siteId = s1;
    chapter.searchUrl = book7;
    chapter.chapterIndex = 4;
    chapter.content = QStringLiteral("[\"x\"]");
    // The test has meaning only if the identifiers collide. The chapter index 4 takes the place
    // that the site type 4 has in the bookmark's key.
    ASSERT_EQ(chapter.recordId(), book7Id);
    runTask(CacheDataItemManage::update(chapter));
    runTask(BookMarkDataItemManage::addBookMark(s1, book7, 4, mark("甲")));

    // Removal by the shared identifier must reach the cache collection alone.
    runTask(CacheDataItemManage::remove(book7Id));
    EXPECT_EQ(texts(*BookMarkDataItemManage::getSync(book7Id)), QStringList{QStringLiteral("甲")});
}

TEST_F(BookMarks, StoredFormsWithNullsReadThroughTheConstructorsDefaults) {
    // Every property of the book stored as null.
    Store::ByteWriter bare;
    // The stored form begins with the number of properties, followed by a tag for each. A null
    // list or text reads as empty, but a null integer reads as Store::nullInt and not as zero.
    bare.varint(5);
    for (int i = 0; i < 5; ++i) bare.tag(Store::Tag::Null);
    putRawRow("BookMarkDataItem", 1, bare.bytes);
    const auto empty = BookMarkDataItemManage::getSync(1);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.empty());
    EXPECT_TRUE(empty->siteId.isEmpty());
    EXPECT_TRUE(empty->searchUrl.isEmpty());
    EXPECT_EQ(empty->siteType, Store::nullInt);
    EXPECT_EQ(empty->time, Store::nullInt);

    // A list of two bookmarks whose second was stored as null.
    Store::ByteWriter head;
    // Declares one property, the list, so those after it are absent instead of null; siteType must
    // still read as Store::nullInt.
    head.varint(1);
    head.tag(Store::Tag::RecordList);
    const auto list = head.open();
    head.varint(2);
    head.tag(Store::Tag::Record);
    // Sections nest: the record opened here has to be closed before the list that holds it.
    const auto first = head.open();
    Store::encodeRecord(head, mark("甲"), nullptr);
    head.close(first);
    head.tag(Store::Tag::Null);
    head.close(list);
    putRawRow("BookMarkDataItem", 2, head.bytes);
    const auto two = BookMarkDataItemManage::getSync(2);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->items.size(), 2u);
    EXPECT_EQ(two->items[0], mark("甲"));
    // The null entry keeps its place as a default bookmark, so the list still has two items.
    EXPECT_EQ(two->items[1], BookMarkItem{});
    EXPECT_EQ(two->siteType, Store::nullInt);
}
