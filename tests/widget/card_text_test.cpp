/*
 * Checks the texts on a work's card by filling a SearchItem and reading the WorkCardText made from
 * it. The flag given to WorkCardText::of selects the shelf card, which needs the chapters for
 * progress and latest chapter, or the list card, which must not load them. Tags and authors are
 * joined separately by tagsAndAuthorOf.
 */
#include "widget/work_card_text.h"

#include <gtest/gtest.h>

namespace {

std::vector<ChapterItem> chapters(std::initializer_list<Text> names) {
    std::vector<ChapterItem> list;
    for (const Text& name : names) list.push_back(ChapterItem{.name = name});
    return list;
}

// Two roads of the same three episodes, one after the other in the flat list.
std::vector<ChapterItem> twoRoads() {
    std::vector<ChapterItem> list;
    // Indices 0 to 2 belong to the first road and 3 to 5 to the second. Six chapters over two
    // roads make 3 per road, so index 4 is shown as episode 4 % 3 + 1 = 2 of 3. Index 9 lies
    // outside the list and is not folded: it reads 10 of 6.
    for (const std::int64_t road : {0, 1})
        for (const char* name : {"1", "2", "3"})
            list.push_back(ChapterItem{.name = QString::fromUtf8(name), .roadIndex = road, .maxRoadCount = 2});
    return list;
}

}  // namespace

TEST(WorkCardText, ProgressAndLatestChapter) {
    // The stored index counts from zero and is shown plus one. The site type chooses the unit, and
    // an unknown or absent type leaves the bare numbers. Without a last read time or a chapter
    // index the card says 未读. A last chapter without a name gives an empty latest text.
    const struct {
        Int siteType;
        Int durChapterIndex;
        Int lastReadTime;
        std::vector<ChapterItem> chapters;
        const char* progress;
        const char* latest;
    } cases[] = {
        {2, 0, 5, chapters({u"a"_qs, u"b"_qs, u"c"_qs}), "1集/3集", "c"},
        {2, 0, {}, chapters({u"a"_qs, u"b"_qs, u"c"_qs}), "未读", "c"},
        {4, {}, 5, chapters({u"a"_qs}), "未读", "a"},
        {4, 11, 5, chapters({u"a"_qs, {}}), "12章/2章", ""},
        {0, 2, 5, {}, "3话/0话", ""},
        {1, 0, 5, {}, "1首/0首", ""},
        {3, 0, 5, {}, "1页/0页", ""},
        {9, 0, 5, {}, "1/0", ""},
        {{}, 0, 5, {}, "1/0", ""},
        {2, 1, 5, twoRoads(), "2集/3集", "3"},
        {2, 4, 5, twoRoads(), "2集/3集", "3"},
        {2, 9, 5, twoRoads(), "10集/6集", "3"},
    };
    for (const auto& c : cases) {
        SearchItem item;
        item.siteType = c.siteType;
        item.durChapterIndex = c.durChapterIndex;
        item.lastReadTime = c.lastReadTime;
        item.chapters = ChapterList(c.chapters);
        const WorkCardText shelf = WorkCardText::of(item, true);
        EXPECT_EQ(shelf.progress, QString::fromUtf8(c.progress));
        EXPECT_EQ(shelf.latestChapter, QString::fromUtf8(c.latest));
    }
}

TEST(WorkCardText, TagsAndAuthorLine) {
    // Authors come before tags, and empty strings are left out with their separator. A tag of one
    // space is not empty and stays, which is why the first line ends in two spaces.
    const struct {
        TextList tags;
        TextList authors;
        const char* line;
    } cases[] = {
        {QStringList{u"a"_qs, u""_qs, u" "_qs}, QStringList{u"x"_qs, u"y"_qs}, "x · y · a ·  "},
        {{}, {}, ""},
        {QStringList{}, QStringList{}, ""},
        {QStringList{u"玄幻"_qs}, {}, "玄幻"},
        {{}, QStringList{u"作者"_qs}, "作者"},
        {QStringList{u""_qs}, QStringList{u""_qs}, ""},
    };
    for (const auto& c : cases) {
        SearchItem item;
        item.tags = c.tags;
        item.author = c.authors;
        EXPECT_EQ(WorkCardText::tagsAndAuthorOf(item), QString::fromUtf8(c.line));
    }
}

TEST(WorkCardText, ListModeLeavesTheChaptersAlone) {
    SearchItem item;
    item.name = u"N"_qs;
    item.url = u"A"_qs;
    item.createTime = 5;
    item.searchId = 42;
    bool loaded = false;
    // The loader runs only when somebody asks for the chapters, so the flag reveals any access.
    item.chapters = Deferred<ChapterList>::pending([&loaded] {
        loaded = true;
        return ChapterList(chapters({u"x"_qs}));
    });
    const WorkCardText list = WorkCardText::of(item, false);
    EXPECT_FALSE(loaded);
    // The tag joins address, creation time, name and search id; the closing brace belongs to it.
    EXPECT_EQ(list.heroTag, u"A,5,N,42}"_qs);
    EXPECT_EQ(list.progress, QString());

    // A chapter list that cannot be read leaves the shelf card without chapters rather than failing it.
    SearchItem broken = item;
    // Index and time must be set, otherwise the progress would be 未读 and the count of 0 would not
    // show.
    broken.durChapterIndex = 0;
    broken.lastReadTime = 1;
    broken.siteType = 4;
    broken.chapters = Deferred<ChapterList>::pending([]() -> ChapterList { throw std::runtime_error("gone"); });
    EXPECT_EQ(WorkCardText::of(broken, true).progress, u"1章/0章"_qs);
}
