// The magnet picker's entries, their order and stream addresses, and how a server answer is read.
#include "media/magnet_files.h"
#include "media/bt_torrent_detail.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

std::vector<std::string> names(const std::vector<MagnetFileEntry>& entries) {
    std::vector<std::string> list;
    for (const auto& entry : entries) list.push_back(entry.name.toStdString());
    return list;
}

// Json::parse throws on malformed text before fromJson runs, so the cases here are all valid JSON
// that differs only in shape and types.
TorrentDetailResult read(const char* json) { return TorrentDetailResult::fromJson(Json::parse(json)); }

}  // namespace

// Two groups, each sorted by name. In the first case a.mkv and b.mkv lead, then a.txt and x.MP4:
// the upper-case extension is not counted as media, so x.MP4 sorts with the text file.
TEST(MagnetFiles, MediaComeFirstEachKindByNameAndFoldersKeepTheirWholePath) {
    const struct {
        const char* json;
        std::vector<std::string> order;
        // Runs parallel to order, so a size must move with its name when the entries are sorted.
        // nullopt means that no size is known, which is not the same as 0.
        std::vector<std::optional<std::int64_t>> lengths;
    } cases[] = {
        {R"({"detail":{"Files":[{"Length":3,"Path":["a.txt"]},{"Length":5,"Path":["b.mkv"]},
                                 {"Length":7,"Path":["a.mkv"]},{"Length":9,"Path":["x.MP4"]}]}})",
         {"a.mkv", "b.mkv", "a.txt", "x.MP4"},
         {7, 5, 3, 9}},
        // A file inside a folder is named by its whole path, with its own size.
        {R"({"detail":{"Files":[{"Length":10,"Path":["Season 1","e02.mp4"]},{"Length":20,"Path":["Season 1","e01.mp4"]},
                                 {"Path":[]}]}, "length": 99})",
         {"Season 1/e01.mp4", "Season 1/e02.mp4", "null"},
         {20, 10, std::nullopt}},
        // Without a metainfo list, each listed name has the whole torrent's size.
        {R"({"detail":{"Files":[]},"files":["c.flac","b","a.wav"],"length":42})",
         {"a.wav", "c.flac", "b"},
         {42, 42, 42}},
        {R"({"files":"no list","length":"7"})", {}, {}},
    };
    for (const auto& [json, order, lengths] : cases) {
        const auto entries = MagnetFiles::entries(read(json));
        EXPECT_EQ(names(entries), order) << json;
        std::vector<std::optional<std::int64_t>> sizes;
        for (const auto& entry : entries) sizes.push_back(entry.length);
        EXPECT_EQ(sizes, lengths) << json;
    }
}

// One wrong element spoils a whole name list: ["a",2] leaves files unset instead of keeping "a".
// An object in Files stays in the list, with only its bad fields unset.
TEST(MagnetFiles, AValueOfAnotherTypeLeavesItsFieldUnset) {
    const auto result =
        read(R"({"infoHash":5,"length":1.5,"files":["a",2],"detail":{"Files":[{"Length":"1","Path":"a"}]}})");
    EXPECT_FALSE(result.infoHash);
    EXPECT_FALSE(result.length);
    EXPECT_FALSE(result.files);
    ASSERT_TRUE(result.detail && result.detail->Files);
    ASSERT_EQ(result.detail->Files->size(), 1u);
    EXPECT_FALSE(result.detail->Files->front().Length);
    EXPECT_FALSE(result.detail->Files->front().Path);
}

// The slash, question mark, hash and percent sign of the name must be escaped, or the address
// would be cut at them: a/b?c#d%e becomes a%2Fb%3Fc%23d%25e. Letters outside ASCII go in as their
// UTF-8 bytes.
TEST(MagnetFiles, TheNameIsOnePathSegmentOfTheStreamAddress) {
    EXPECT_EQ(MagnetFiles::streamAddress(8123, QStringLiteral("ab12"), QStringLiteral("第1集 a/b?c#d%e.mp4")),
              QStringLiteral("http://127.0.0.1:8123/getData/ab12/%E7%AC%AC1%E9%9B%86%20a%2Fb%3Fc%23d%25e.mp4"));
    // "null" is also the name an entry with an empty Path gets, and it goes into the address as
    // plain text.
    EXPECT_EQ(MagnetFiles::streamAddress(1, QStringLiteral("h"), QStringLiteral("null")),
              QStringLiteral("http://127.0.0.1:1/getData/h/null"));
}
