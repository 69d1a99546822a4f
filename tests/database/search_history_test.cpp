// The search history: one entry per keyword, newest-first listing, backup and restore.
#include "store_fixture.h"

#include "support/run_task.h"
#include "utils/hash.h"

#include <nlohmann/json.hpp>

namespace {

// Leaves the time unset when given std::nullopt, which is how the tests build an undated entry.
SearchHistoryItem entry(const char* keyWord, std::optional<std::int64_t> time) {
    SearchHistoryItem item;
    item.keyWord = QString::fromUtf8(keyWord);
    item.time = time;
    return item;
}

// Reduces a listing to its keywords, so order and content can be compared in one step. An entry
// without a keyword shows up as a marker and is not dropped.
QStringList keyWords(const std::vector<SearchHistoryItem>& items) {
    QStringList out;
    for (const auto& item : items) out << item.keyWord.value_or(QStringLiteral("<none>"));
    return out;
}

using SearchHistory = LibraryStores;

}  // namespace

// Keywords are compared exactly, so "abc", "Abc" and "abc " are three entries, while the second
// "abc" replaces the first and takes the time 3000. The order is then 4000, 3000, 2000, with the
// undated entry last.
TEST_F(SearchHistory, OneEntryPerExactKeywordNewestFirst) {
    runTask(SearchHistoryManage::addAndUpdateSearchKey(entry("abc", 1000)));
    runTask(SearchHistoryManage::addAndUpdateSearchKey(entry("abc", 3000)));
    runTask(SearchHistoryManage::addAndUpdateSearchKey(entry("Abc", 2000)));
    runTask(SearchHistoryManage::addAndUpdateSearchKey(entry("abc ", 4000)));
    runTask(SearchHistoryManage::addAndUpdateSearchKey(entry("undated", std::nullopt)));

    const auto listed = SearchHistoryManage::sortByTimeDesc();
    EXPECT_EQ(keyWords(listed), (QStringList{QStringLiteral("abc "), QStringLiteral("abc"), QStringLiteral("Abc"),
                                             QStringLiteral("undated")}));
    EXPECT_EQ(listed[1].time, 3000);

    runTask(SearchHistoryManage::remove(QStringLiteral("abc")));
    // Removing a keyword that has no entry is not an error and leaves the listing alone.
    runTask(SearchHistoryManage::remove(QStringLiteral("never searched")));
    EXPECT_EQ(keyWords(SearchHistoryManage::sortByTimeDesc()),
              (QStringList{QStringLiteral("abc "), QStringLiteral("Abc"), QStringLiteral("undated")}));
}

TEST_F(SearchHistory, BackupIsTheEntriesInIdentifierOrder) {
    EXPECT_EQ(JsonText::dump(SearchHistoryManage::backup()), "[]");

    runTask(SearchHistoryManage::addAndUpdateSearchKey(entry("abc", 1000)));
    runTask(SearchHistoryManage::addAndUpdateSearchKey(entry("诛仙", std::nullopt)));
    const Json backup = SearchHistoryManage::backup();
    ASSERT_EQ(backup.size(), 2u);
    // Identifiers are derived from the keyword, so their order follows neither insertion nor the
    // alphabet. The test works out which entry comes first and picks the index from that.
    const bool abcFirst =
        SearchHistoryItem::idOf(QStringLiteral("abc")) < SearchHistoryItem::idOf(QStringLiteral("诛仙"));
    EXPECT_EQ(JsonText::dump(backup[abcFirst ? 0 : 1]), R"({"time":1000,"keyWord":"abc"})");
    EXPECT_EQ(JsonText::dump(backup[abcFirst ? 1 : 0]), R"({"time":null,"keyWord":"诛仙"})");

    // The backup restores into an empty store as it was.
    const QByteArray bytes = QByteArray::fromStdString(JsonText::dump(backup));
    // Emptying the collection first ensures that the entries in the second backup can only come
    // from the restore.
    runTask(db().collection<SearchHistoryItem>().clear());
    EXPECT_EQ(runTask(SearchHistoryManage::restore(bytes)), 2);
    EXPECT_EQ(JsonText::dump(SearchHistoryManage::backup()), bytes.toStdString());
}

TEST_F(SearchHistory, RestoreMergesAndTheLastOfEqualKeywordsStays) {
    runTask(SearchHistoryManage::addAndUpdateSearchKey(entry("kept", 5)));
    runTask(SearchHistoryManage::addAndUpdateSearchKey(entry("abc", 5)));
    ToastSpy toasts;
    // Two elements share a keyword, one carries an unknown key, which is ignored, and one has no
    // keyword at all.
    const QByteArray bytes = R"([{"time":1,"keyWord":"abc"},{"time":2,"keyWord":"abc","extra":[1]},{"time":3}])";
    // The result counts the elements of the input, including both for "abc". That the collection
    // also ends up with 3 entries is a coincidence: "kept", "abc" and the one without a keyword.
    EXPECT_EQ(runTask(SearchHistoryManage::restore(bytes)), 3);
    EXPECT_TRUE(toasts.messages.isEmpty());

    auto& entries = db().collection<SearchHistoryItem>();
    EXPECT_EQ(entries.count(), 3);
    // The existing time 5 gives way to the restored values, and of the two restored ones the later
    // element, with time 2, stays.
    EXPECT_EQ(entries.get(SearchHistoryItem::idOf(QStringLiteral("abc")))->time, 2);
    EXPECT_EQ(entries.get(SearchHistoryItem::idOf(QStringLiteral("kept")))->time, 5);
    // No keyword: the key text ends in "null".
    const auto unnamed = entries.get(recordIdHash(u"SearchHistoryItemnull"));
    ASSERT_TRUE(unnamed);
    EXPECT_FALSE(unnamed->keyWord);
    EXPECT_EQ(unnamed->time, 3);
}

TEST_F(SearchHistory, RestoreOfBadContentWritesNothing) {
    const QString failed = QStringLiteral("恢复搜索记录失败!");
    struct Case {
        const char* name;
        QByteArray bytes;
        int result;
        QString toastPrefix;  // empty: no toast
    };
    // Several inputs put a valid element before the bad one. The count of 0 at the end of each
    // round shows that the input is accepted or refused as a whole. An empty array is a success
    // with result 0, which is distinct from the -1 of a failure.
    const std::vector<Case> cases = {
        {"empty array", "[]", 0, {}},
        {"an object", R"({"time":1,"keyWord":"a"})", -1, failed + QStringLiteral("格式不正确")},
        {"a text", R"("abc")", -1, failed + QStringLiteral("格式不正确")},
        {"a null element", R"([{"time":1,"keyWord":"a"},null])", -1, failed},
        {"a number element", R"([{"time":1,"keyWord":"a"},7])", -1, failed},
        {"a fraction of a time", R"([{"time":1,"keyWord":"a"},{"time":1.5,"keyWord":"b"}])", -1, failed},
        {"a time as text", R"([{"time":"1","keyWord":"b"}])", -1, failed},
        {"a keyword as number", R"([{"time":1,"keyWord":5}])", -1, failed},
        {"not UTF-8", "[{\"time\":1,\"keyWord\":\"\xff\xfe\"}]", -1, failed},
        {"malformed", R"([{"time":1,"keyWord":"a"})", -1, failed},
        {"empty input", "", -1, failed},
        {"nested too deep", QByteArray(100000, '['), -1, failed + QStringLiteral("JSON 嵌套过深")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy per case keeps the messages of earlier cases out of the count.
        ToastSpy toasts;
        EXPECT_EQ(runTask(SearchHistoryManage::restore(c.bytes)), c.result);
        if (c.toastPrefix.isEmpty()) {
            EXPECT_TRUE(toasts.messages.isEmpty());
        } else {
            // This has to be an ASSERT, because the lines below index the first message.
            ASSERT_EQ(toasts.messages.size(), 1);
            EXPECT_TRUE(toasts.messages[0].startsWith(c.toastPrefix)) << toasts.messages[0].toStdString();
            // Any other failure than the shape names its cause after the prefix.
            EXPECT_GT(toasts.messages[0].size(), failed.size());
            // Cases that expect only the bare prefix would also match the wrong-shape message.
            // This check keeps that message for input whose outermost value is not an array.
            if (c.toastPrefix == failed) EXPECT_FALSE(toasts.messages[0].endsWith(QStringLiteral("格式不正确")));
        }
        EXPECT_EQ(db().collection<SearchHistoryItem>().count(), 0);
    }
}
