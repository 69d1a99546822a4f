/*
 * Turns the server's JSON answer into optional fields without throwing on missing or mistyped
 * keys. The small readers return none for such a value, and fromJson combines them level by level:
 * the answer, its detail, then the files in it.
 */
#include "media/bt_torrent_detail.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<QString> text(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

std::optional<std::int64_t> integer(const Json& map, const char* key) {
    const auto found = map.find(key);
    // Only whole numbers count: 12 is taken, 12.0 is not.
    if (found == map.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}

// A list of texts; an entry of another type spoils the list.
std::optional<QStringList> texts(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_array()) return std::nullopt;
    QStringList list;
    for (const Json& entry : *found) {
        // ["a", 1] gives none rather than a shortened list, while [] gives an empty list.
        if (!entry.is_string()) return std::nullopt;
        list.append(QString::fromStdString(entry.get<std::string>()));
    }
    return list;
}

}  // namespace

TorrentDetailResult TorrentDetailResult::fromJson(const Json& map) {
    TorrentDetailResult result;
    // Anything but an object gives a result with every field unset.
    if (!map.is_object()) return result;
    result.infoHash = text(map, "infoHash");
    result.files = texts(map, "files");
    result.length = integer(map, "length");
    const auto detail = map.find("detail");
    if (detail != map.end() && detail->is_object()) {
        Detail read{.Name = text(*detail, "Name"), .Length = integer(*detail, "Length"), .Files = std::nullopt};
        const auto files = detail->find("Files");
        if (files != detail->end() && files->is_array()) {
            // Created before the loop, so an empty array reads as a present, empty list and
            // differs from a missing key.
            read.Files.emplace();
            for (const Json& file : *files) {
                // Entries that are no objects are dropped, so a file's place here can be lower
                // than in the answer.
                if (!file.is_object()) continue;
                read.Files->push_back({.Length = integer(file, "Length"),
                                       .Path = texts(file, "Path"),
                                       .PathUtf8 = texts(file, "PathUtf8")});
            }
        }
        result.detail = std::move(read);
    }
    return result;
}
