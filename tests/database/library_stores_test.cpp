// What the four library stores share: identifiers and stored schemas, life without a database, failed writes.
#include "store_fixture.h"

#include "support/run_task.h"
#include "utils/hash.h"

#include <functional>
#include <nlohmann/json.hpp>

namespace {

// Site id, address and chapter index make the identifier; time and content are fixed here because
// they play no part in it.
CacheDataItem cached(const char* siteId, const char* searchUrl, std::int64_t chapterIndex) {
    CacheDataItem item;
    item.siteId = QString::fromUtf8(siteId);
    item.searchUrl = QString::fromUtf8(searchUrl);
    item.chapterIndex = chapterIndex;
    item.time = 1;
    item.content = QStringLiteral("[]");
    return item;
}

// enable and topTime stay unset, as the identifier comes from addTime, src and to alone.
NovelContentFilter filter(std::optional<std::int64_t> addTime, Text src, Text to) {
    NovelContentFilter f;
    f.addTime = addTime;
    f.src = std::move(src);
    f.to = std::move(to);
    return f;
}

// The text may be unset, which the identifier table below uses for its null case.
SearchHistoryItem keyWord(Text text) {
    SearchHistoryItem item;
    item.keyWord = std::move(text);
    item.time = 1;
    return item;
}

}  // namespace

TEST(LibraryRecords, IdentifiersAreTheHashesOfTheirKeyTexts) {
    // A key text is a prefix followed by the key fields, with an unset field written as null.
    // Filters join their fields without a separator, so ab with cxyz and abc with xyz give the
    // same text and the same identifier. Bookmarks use the prefix CacheDataItem, not their own
    // schema name, and end in the site type: s1, /book/7 and 4.
    const struct {
        std::int64_t id;
        const char16_t* keyText;
    } cases[] = {
        {keyWord(QStringLiteral("abc")).recordId(), u"SearchHistoryItemabc"},
        {keyWord(std::nullopt).recordId(), u"SearchHistoryItemnull"},
        {cached("s1", "/book/7", 12).recordId(), u"CacheDataItems1-/book/7-12"},
        {cached("k1", "", 0).recordId(), u"CacheDataItemk1--0"},
        {BookMarkDataItem(QStringLiteral("/book/7"), QStringLiteral("s1"), 4, 0).recordId(),
         u"CacheDataItems1-/book/7-4"},
        {filter(1000, QStringLiteral("abc"), QStringLiteral("xyz")).recordId(), u"NovelContentFilter1000abcxyz"},
        {filter(1000, QStringLiteral("ab"), QStringLiteral("cxyz")).recordId(), u"NovelContentFilter1000abcxyz"},
        {filter(std::nullopt, QStringLiteral("a"), std::nullopt).recordId(), u"NovelContentFilternullanull"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, recordIdHash(QStringView(c.keyText))) << QString::fromUtf16(c.keyText).toStdString();
    // The loop above compares the hash function with itself; this written-out value pins its
    // result. The literal is larger than the greatest signed 64-bit integer, so the cast turns it
    // into a negative number, which is an ordinary record identifier.
    EXPECT_EQ(recordIdHash(u"AppDataUnique"), std::int64_t(0xA43995F343008DCFULL));
}

TEST(LibraryRecords, StoredSchemasHaveTheirFixedNamesIdentifiersAndOrdinals) {
    // The numbers are written out rather than computed, so a change in how schema identifiers are
    // derived shows up here. An ordinal is the place of a property in name order: in CacheDataItem
    // chapterIndex is 0 and siteId is 3. Adding a property in the middle of the alphabet therefore
    // moves the ordinals after it.
    const struct {
        std::int64_t id;
        std::int64_t expected;
        std::vector<std::string_view> properties;
        std::vector<std::string_view> expectedProperties;
    } cases[] = {
        {Store::Schema<SearchHistoryItem>::id(),
         7309085037371405047,
         Store::Schema<SearchHistoryItem>::propertyNames(),
         {"keyWord", "time"}},
        {Store::Schema<CacheDataItem>::id(),
         -5459307920667706784,
         Store::Schema<CacheDataItem>::propertyNames(),
         {"chapterIndex", "content", "searchUrl", "siteId", "time"}},
        {Store::Schema<BookMarkDataItem>::id(),
         -9095004769581317543,
         Store::Schema<BookMarkDataItem>::propertyNames(),
         {"items", "searchUrl", "siteId", "siteType", "time"}},
        {Store::Schema<BookMarkItem>::id(),
         6489823591617064039,
         Store::Schema<BookMarkItem>::propertyNames(),
         {"chapterIndex", "desc", "page", "text"}},
        {Store::Schema<NovelContentFilter>::id(),
         8594938520654279393,
         Store::Schema<NovelContentFilter>::propertyNames(),
         {"addTime", "enable", "src", "to", "topTime"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.id, c.expected);
        EXPECT_EQ(c.properties, c.expectedProperties);
    }
}

TEST_F(LibraryStores, PropertiesReadByOrdinalAndRefuseOthers) {
    runTask(CacheDataItemManage::update(cached("s1", "/book/7", 12)));
    // The same three key values on a fresh object give the identifier of the stored record, so no
    // read is needed to find it.
    const auto id = cached("s1", "/book/7", 12).recordId();
    auto& cache = CacheDataItemManage::collection();
    EXPECT_EQ(cache.property(id, 0).toLongLong(), 12);
    EXPECT_EQ(cache.property(id, 3).toString(), QStringLiteral("s1"));
    try {
        // Five properties have the ordinals 0 to 4, so 5 is the first that does not exist.
        cache.property(id, 5);
        FAIL();
    } catch (const Store::StoreError& error) {
        EXPECT_STREQ(error.what(), "Unknown property with id 5");
    }
}

namespace {

// What an operation does when no database is set: return quietly, or throw the error that says so.
enum class Expect { Nothing, Throws };
// run must have finished its work when it returns, since the loops that call it check the outcome
// at once.
struct Operation {
    const char* name;
    std::function<void()> run;
    Expect expect;
};

// Turns a function that starts a task into one that starts it and runs it to its end. The task is
// created anew inside each call, so an error from starting it and one from awaiting it both leave
// through that call, where the caller's try block stands. T has to be named at the call, because a
// lambda does not let it be deduced.
template <class T>
std::function<void()> await(std::function<Task<T>()> start) {
    return [start] { runTask(start()); };
}

}  // namespace

TEST(LibraryStoresWithoutADatabase, WritesDoNothingOrFailAsEachStoreSays) {
    ScratchFolders folders;
    DataBaseUtils::setDatabase(nullptr);
    // The stores differ. Search history throws for reads and writes alike. The cache, bookmarks
    // and filters ignore writes of single records or works but throw on reads. Clearing the cache
    // throws although it is a write, so a caller cannot take silence for granted there.
    const std::vector<Operation> operations = {
        {"search history add",
         await<void>([] { return SearchHistoryManage::addAndUpdateSearchKey(keyWord(QStringLiteral("a"))); }),
         Expect::Throws},
        {"search history remove", await<void>([] { return SearchHistoryManage::remove(QStringLiteral("a")); }),
         Expect::Throws},
        {"search history list", [] { SearchHistoryManage::sortByTimeDesc(); }, Expect::Throws},
        {"search history backup", [] { SearchHistoryManage::backup(); }, Expect::Throws},
        {"cache update", await<void>([] { return CacheDataItemManage::update(cached("s", "u", 1)); }), Expect::Nothing},
        {"cache deleteCache",
         await<void>([] { return CacheDataItemManage::deleteCache(QStringLiteral("s"), QStringLiteral("u")); }),
         Expect::Nothing},
        {"cache remove", await<void>([] { return CacheDataItemManage::remove(1); }), Expect::Nothing},
        {"cache get", await<std::optional<CacheDataItem>>([] { return CacheDataItemManage::get(1); }), Expect::Throws},
        {"cache getSync", [] { CacheDataItemManage::getSync(1); }, Expect::Throws},
        {"cache clear", await<void>([] { return CacheDataItemManage::clear(); }), Expect::Throws},
        {"cache clearLocal", await<void>([] { return CacheDataItemManage::clearLocal(); }), Expect::Throws},
        {"bookmark update",
         await<void>([] { return BookMarkDataItemManage::update(BookMarkDataItem(QString(), QString(), 0, 0)); }),
         Expect::Nothing},
        {"bookmark add", await<bool>([] { return BookMarkDataItemManage::addBookMark(QString(), QString(), 0, {}); }),
         Expect::Nothing},
        {"bookmark remove",
         await<int>([] { return BookMarkDataItemManage::removeBookMarks(QString(), QString(), 0, {}); }),
         Expect::Nothing},
        {"bookmark getSync", [] { BookMarkDataItemManage::getSync(1); }, Expect::Throws},
        {"filter update", await<void>([] { return NovelContentFulterManage::update({}); }), Expect::Nothing},
        {"filter remove", await<void>([] { return NovelContentFulterManage::remove(1); }), Expect::Nothing},
        {"filter getAllSync", [] { NovelContentFulterManage::getAllSync(); }, Expect::Throws},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        if (operation.expect == Expect::Throws) {
            try {
                operation.run();
                ADD_FAILURE() << "did not fail";
            } catch (const Store::StoreError& error) {
                // The whole message is compared, because it reaches the user: the restore below
                // appends it to its own toast.
                EXPECT_STREQ(error.what(), "数据库未打开");
            }
        } else {
            EXPECT_NO_THROW(operation.run());
        }
    }

    ToastSpy toasts;
    // A restore does not pass the error on. It returns -1 and shows its fixed words followed by
    // the text of the error.
    EXPECT_EQ(runTask(SearchHistoryManage::restore("[]")), -1);
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("恢复搜索记录失败!数据库未打开")});
}

TEST_F(LibraryStores, AFailedWriteRaisesToItsAwaiterAndChangesNothing) {
    // Each store gets one record while writes still work, so the removals below have something to
    // remove and a change in either direction would show in the counts.
    runTask(SearchHistoryManage::addAndUpdateSearchKey(keyWord(QStringLiteral("a"))));
    runTask(CacheDataItemManage::update(cached("s1", "/book/7", 1)));
    runTask(BookMarkDataItemManage::addBookMark(QStringLiteral("s1"), QStringLiteral("/b"), 4,
                                                {.text = QStringLiteral("甲")}));
    runTask(NovelContentFulterManage::update(filter(1, QStringLiteral("a"), QStringLiteral("b"))));
    // From here on a write to any of these four collections fails with a text that contains "disk
    // is full"; reads go on working.
    for (const char* collection : {"SearchHistoryItem", "CacheDataItem", "BookMarkDataItem", "NovelContentFilter"})
        breakWrites(collection);

    // Each of these would change something if it went through: the additions carry new keys or a
    // new bookmark, the removals name what was stored above, and the bookmark update would replace
    // the list that holds 甲 by an empty one.
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"search history add",
         await<void>([] { return SearchHistoryManage::addAndUpdateSearchKey(keyWord(QStringLiteral("b"))); })},
        {"search history remove", await<void>([] { return SearchHistoryManage::remove(QStringLiteral("a")); })},
        {"cache update", await<void>([] { return CacheDataItemManage::update(cached("s1", "/book/7", 2)); })},
        {"cache deleteCache",
         await<void>([] { return CacheDataItemManage::deleteCache(QStringLiteral("s1"), QStringLiteral("/book/7")); })},
        {"cache remove",
         await<void>([] { return CacheDataItemManage::remove(cached("s1", "/book/7", 1).recordId()); })},
        {"bookmark add", await<bool>([] {
             return BookMarkDataItemManage::addBookMark(QStringLiteral("s1"), QStringLiteral("/b"), 4,
                                                        {.text = QStringLiteral("乙")});
         })},
        {"bookmark remove", await<int>([] {
             return BookMarkDataItemManage::removeBookMarks(QStringLiteral("s1"), QStringLiteral("/b"), 4,
                                                            QStringLiteral("甲"));
         })},
        {"bookmark update", await<void>([] {
             return BookMarkDataItemManage::update(BookMarkDataItem(QStringLiteral("/b"), QStringLiteral("s1"), 4, 0));
         })},
        {"filter update", await<void>([] {
             return NovelContentFulterManage::update(filter(2, QStringLiteral("a"), QStringLiteral("b")));
         })},
        {"filter remove", await<void>([] {
             return NovelContentFulterManage::remove(filter(1, QStringLiteral("a"), QStringLiteral("b")).recordId());
         })},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "did not fail";
        } catch (const Store::StoreError& error) {
            // Searched for rather than compared, since the store may put words of its own around
            // the cause.
            EXPECT_NE(std::string(error.what()).find("disk is full"), std::string::npos) << error.what();
        }
    }
    // An addition that slipped through would make a count 2, a removal would make it 0.
    EXPECT_EQ(SearchHistoryManage::collection().count(), 1);
    EXPECT_EQ(CacheDataItemManage::collection().count(), 1);
    EXPECT_EQ(NovelContentFulterManage::getAllSync().size(), 1u);
    // Counting books would not be enough here, as additions and removals of bookmarks change the
    // list inside one record. The list must still hold 甲 alone, without 乙.
    const auto book =
        BookMarkDataItemManage::getSync(BookMarkDataItem::idOf(QStringLiteral("s1"), QStringLiteral("/b"), 4));
    ASSERT_TRUE(book);
    ASSERT_EQ(book->items.size(), 1u);
    EXPECT_EQ(book->items[0].text, QStringLiteral("甲"));

    // A restore whose write fails reports it and returns -1.
    ToastSpy toasts;
    // The text itself is good, so the failure can only come from the write, and it is turned into
    // -1 and a toast as unreadable text would be.
    EXPECT_EQ(runTask(SearchHistoryManage::restore(R"([{"time":1,"keyWord":"z"}])")), -1);
    ASSERT_EQ(toasts.messages.size(), 1);
    EXPECT_TRUE(toasts.messages[0].startsWith(QStringLiteral("恢复搜索记录失败!")));
    EXPECT_EQ(SearchHistoryManage::collection().count(), 1);

    // clear() returns before its transaction runs; the transaction's failure is reported, not lost.
    QStringList reported;
    // The handler refers to a local list, so it has to be taken off again before this test ends.
    TaskErrors::setHandler([&](const QString& text) { reported << text; });
    runTask(CacheDataItemManage::clear());
    // Awaiting a later write also waits for the queued clear. This update fails as well, but its
    // error goes to its awaiter and not to the handler, which is why exactly one report is
    // expected below.
    EXPECT_THROW(runTask(CacheDataItemManage::update(cached("s9", "/x", 1))), Store::StoreError);  // queued after it
    TaskErrors::setHandler(nullptr);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("disk is full")));
    EXPECT_EQ(CacheDataItemManage::collection().count(), 1);
}
