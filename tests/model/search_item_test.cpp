/*
 * Checks the record of a work and its chapters: their JSON form, the defaults of a new record,
 * copying, moving to another source, and cutting a flat chapter list into roads. Copies of a
 * record share one chapter list until a write through `mutableChapters()` separates them, while
 * `chapterList()` only reads. The JSON readers are strict, so a value of the wrong type throws,
 * whereas a missing one is left unset or given a default.
 */
#include "model/search_item.h"
#include "model/chapter_road.h"
#include "model/field_json.h"
#include "utils/clock.h"
#include "utils/hash.h"

#include <gtest/gtest.h>

namespace {

// `max` is positive by default because `parseRoads` returns nothing for lists whose first chapter
// has an unset or zero count.
ChapterItem chapter(std::optional<std::int64_t> road, const char* roadName, std::optional<std::int64_t> max = 2) {
    ChapterItem c;
    c.roadIndex = road;
    c.roadName = QString::fromUtf8(roadName);
    c.maxRoadCount = max;
    return c;
}

}  // namespace

TEST(ChapterItem, JsonDropsBlankTextsKeepsZeroAndShortForm) {
    ChapterItem c;
    // A name of blanks alone is left out, while index 0 is a real value and stays. The short form,
    // `toJson(false)`, also leaves out `contentUrl`.
    c.name = QStringLiteral("   ");
    c.roadIndex = 0;
    c.contentUrl = QStringLiteral("/c");
    c.url = QStringLiteral("/1.html");
    EXPECT_EQ(JsonText::dump(c.toJson()), R"({"contentUrl":"/c","roadIndex":0,"url":"/1.html"})");
    EXPECT_EQ(JsonText::dump(c.toJson(false)), R"({"roadIndex":0,"url":"/1.html"})");
}

TEST(ChapterItem, StrictReader) {
    EXPECT_THROW(ChapterItem::fromJson(Json::parse(R"({"roadIndex":"1"})")), FieldJson::TypeError);
    EXPECT_THROW(ChapterItem::fromJson(Json::parse(R"({"name":5})")), FieldJson::TypeError);
    // An unknown member is ignored and a missing one stays unset; only a wrong type throws.
    const ChapterItem c = ChapterItem::fromJson(Json::parse(R"({"name":"第一章","extra":1})"));
    EXPECT_EQ(c.name, QStringLiteral("第一章"));
    EXPECT_FALSE(c.time);
}

TEST(ChapterRoads, CutWhereTheRoadChanges) {
    const std::vector<ChapterItem> list = {chapter(0, "A"), chapter(0, "A"), chapter(1, "B"), chapter(1, "B"),
                                           chapter(1, "B")};
    // The 3 is a position in the whole list. The second road starts at 2, so its current index is
    // 3 - 2 = 1, and the road that does not hold the chapter gets -1.
    auto roads = parseRoads(list, 3);
    ASSERT_EQ(roads.size(), 2u);
    EXPECT_EQ(roads[0].name, QStringLiteral("A"));
    EXPECT_EQ(roads[0].chapters.size(), 2u);
    EXPECT_EQ(roads[0].currentRoadIndex, -1);
    EXPECT_EQ(roads[1].startIndex, 2);
    EXPECT_EQ(roads[1].chapters.size(), 3u);
    EXPECT_EQ(roads[1].currentRoadIndex, 1);
    for (std::int64_t outside : {-1, 7})
        for (const auto& road : parseRoads(list, outside)) EXPECT_EQ(road.currentRoadIndex, -1);

    // A road is a run of neighbouring chapters. When road 0 comes back after road 1 it opens a
    // third road and does not join the first, so `startIndex` stays valid for each run.
    const std::vector<ChapterItem> backAgain = {chapter(0, "A"), chapter(1, ""), chapter(0, "A")};
    roads = parseRoads(backAgain, 0);
    ASSERT_EQ(roads.size(), 3u);
    EXPECT_EQ(roads[2].startIndex, 2);
    EXPECT_EQ(roads[1].name, QString());

    EXPECT_TRUE(parseRoads({}, 0).empty());
    // The second chapter has a count of 2, but the unset count of the first is enough to give no
    // roads.
    EXPECT_TRUE(parseRoads({chapter(0, "A", std::nullopt), chapter(1, "B", 2)}, 0).empty());
    EXPECT_TRUE(parseRoads({chapter(0, "A", 0)}, 0).empty());
}

TEST(SearchItem, ConstructorDefaultsAndSearchId) {
    // The clock gives microseconds and `createTime` keeps milliseconds: 1700000000123456 becomes
    // 1700000000123.
    const Clock::Override clock([] { return std::int64_t(1'700'000'000'123'456); });
    const SearchItem work = SearchItem::create({.url = QStringLiteral("/book/7")});
    EXPECT_EQ(work.updateFlag, false);
    EXPECT_EQ(work.isRedirectToDetail, false);
    EXPECT_EQ(work.enableUpdate, true);
    EXPECT_EQ(work.reverseChapter, false);
    EXPECT_EQ(work.skipStartEnd, 0);
    EXPECT_EQ(work.playerSpeed, 1.0);
    EXPECT_EQ(work.durChapter, QString());
    EXPECT_EQ(work.createTime, 1'700'000'000'123);
    // The hashed text joins `null` for a field left unset here, the address, the milliseconds, a
    // dash and the microseconds. Nothing separates `/book/7` from the time, hence
    // `71700000000123`. A change to this text changes the ids of new records.
    EXPECT_EQ(work.searchId, recordIdHash(u"null/book/71700000000123-1700000000123456"));
    EXPECT_FALSE(work.name);
    // `chapters` can be dereferenced even in a new record; it is the list inside that is unset.
    EXPECT_FALSE(work.chapters->has_value());
    // An id of 0 counts as given and is not replaced by a hash.
    EXPECT_EQ(SearchItem::create({.searchId = 0}).searchId, 0);
}

TEST(SearchItem, JsonRoundTripKeepsEveryBit) {
    SearchItem work = SearchItem::create({.siteId = QStringLiteral("s1"), .url = QStringLiteral("/b")});
    // A double holds 53 bits exactly, so this id would lose its last digits if it passed through
    // one.
    work.searchId = std::numeric_limits<std::int64_t>::min() + 3;
    work.author = QStringList{};
    work.description = QStringLiteral("");
    work.playerSpeed = 1.0;
    work.mutableChapters().push_back(chapter(0, "线路一"));
    const std::string text = JsonText::dump(work.toJson());
    EXPECT_NE(text.find(R"("author":[])"), std::string::npos);
    // The `.0` has to be written, because the reader rejects the integer `1` for this field.
    EXPECT_NE(text.find(R"("playerSpeed":1.0)"), std::string::npos);
    EXPECT_EQ(text.find("updateTime"), std::string::npos);

    const SearchItem back = SearchItem::fromJson(JsonText::parse(QByteArrayView(text.data(), qsizetype(text.size()))));
    EXPECT_EQ(back.searchId, work.searchId);
    EXPECT_EQ(back.chapterList(), work.chapterList());
    EXPECT_EQ(back.enableUpdate, true);
    EXPECT_TRUE(back.updateTime);  // missing: the time of the read
}

TEST(SearchItem, ReadersAreStrictAndLoadFromJsonIsAllOrNothing) {
    EXPECT_THROW(SearchItem::fromJson(Json::parse(R"({"siteType":"4"})")), FieldJson::TypeError);
    // `EXPECT_THROW` checks only the type, so the call is repeated to compare the message. A
    // missing exception is caught by the check above, not here.
    try {
        SearchItem::fromJson(Json::parse(R"({"siteType":"4"})"));
    } catch (const FieldJson::TypeError& error) {
        EXPECT_STREQ(error.what(), "字段 \"siteType\" 的值不能是文本") << "the user reads Chinese";
    }
    EXPECT_THROW(SearchItem::fromJson(Json::parse(R"({"playerSpeed":1})")), FieldJson::TypeError);
    EXPECT_THROW(SearchItem::fromJson(Json::parse(R"({"chapters":[1]})")), FieldJson::TypeError);
    EXPECT_EQ(SearchItem::fromJson(Json::parse(R"({"playerSpeed":1.5})")).playerSpeed, 1.5);

    // Reading has other defaults than `create`: a missing `enableUpdate` becomes false, not true,
    // and `playerSpeed` stays unset instead of 1.0.
    const SearchItem empty = SearchItem::fromJson(Json::object());
    EXPECT_EQ(empty.enableUpdate, false);
    EXPECT_EQ(empty.switchNetworkAdapter, false);
    EXPECT_FALSE(empty.playerSpeed);
    EXPECT_FALSE(empty.durChapter);

    SearchItem work = SearchItem::create({.name = QStringLiteral("原名"), .group = QStringLiteral("A|B")});
    // `name` is good and `chapters` has the wrong type. The old name must survive, so the input
    // has to be read completely before the record is touched.
    EXPECT_THROW(work.loadFromJson(Json::parse(R"({"name":"新名","chapters":{}})")), FieldJson::TypeError);
    EXPECT_EQ(work.name, QStringLiteral("原名"));
    work.loadFromJson(Json::parse(R"({"name":"新名"})"));
    EXPECT_EQ(work.name, QStringLiteral("新名"));
    // A successful load replaces the whole record: `group` was set before and is missing from the
    // JSON, so it is cleared.
    EXPECT_FALSE(work.group);
}

TEST(SearchItem, CopyWithAndChangeTo) {
    SearchItem work = SearchItem::create({.siteId = QStringLiteral("old"),
                                          .durChapterIndex = 12,
                                          .group = QStringLiteral("A|B"),
                                          .switchNetworkAdapter = true});
    // `copyWith` fills an unset flag with the default of `create`, so such a copy can differ from
    // its source in fields that were not passed.
    work.enableUpdate.reset();
    const SearchItem copy = work.copyWith({.durChapterIndex = 5});
    EXPECT_EQ(copy.durChapterIndex, 5);
    EXPECT_EQ(work.durChapterIndex, 12);
    EXPECT_EQ(copy.searchId, work.searchId);
    EXPECT_EQ(copy.enableUpdate, true);

    SearchItem source = SearchItem::create({.siteId = QStringLiteral("new"), .url = QStringLiteral("/n")});
    const auto id = work.searchId;
    // The reading position, the group and the id stay with the record, while the site comes from
    // `source`. The chapter list ends up empty with a count of 0, and the update flag is raised.
    work.changeTo(source);
    EXPECT_EQ(work.durChapterIndex, 12);
    EXPECT_EQ(work.group, QStringLiteral("A|B"));
    EXPECT_EQ(work.searchId, id);
    EXPECT_EQ(work.siteId, QStringLiteral("new"));
    EXPECT_TRUE(work.chapterList().empty());
    EXPECT_EQ(work.chaptersCount, 0);
    EXPECT_FALSE(work.updateTime);
    EXPECT_FALSE(work.durChapter);
    EXPECT_EQ(work.updateFlag, true);
    EXPECT_EQ(work.switchNetworkAdapter, false);
}

TEST(SearchItem, QueryInformationLeavesOutEmptyValues) {
    SearchItem work;
    work.name = QStringLiteral("书名");
    work.author = QStringList{};
    work.description = QStringLiteral("");
    work.tags = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // The tags are JSON text inside a string, which is why their quotes are escaped. `name` is
    // written as `title`.
    EXPECT_EQ(JsonText::dump(work.toJsonParse()), R"({"title":"书名","tags":"[\"a\",\"b\"]"})");
}

// Copies share their chapter list until one of them changes it; each copy keeps a list of its own.
TEST(SearchItem, CopiesShareChaptersUntilOneChangesThem) {
    SearchItem original = SearchItem::create({.name = QStringLiteral("书")});
    original.mutableChapters().resize(3);
    const SearchItem copy = original;
    // Equal contents would also pass after a full copy; only equal addresses prove that the list
    // is shared.
    EXPECT_EQ(&copy.chapterList(), &std::as_const(original).chapterList()) << "a copy costs nothing";
    original.mutableChapters().front().name = QStringLiteral("改");
    EXPECT_FALSE(copy.chapterList().front().name.has_value());
    EXPECT_EQ(original.chapterList().front().name, QStringLiteral("改"));
    SearchItem second = copy;
    // `copy` and `second` still share a list after `original` has left it, so this write must
    // separate them in turn.
    second.mutableChapters().pop_back();
    EXPECT_EQ(copy.chapterList().size(), 3u);
    EXPECT_EQ(second.chapterList().size(), 2u);
}
