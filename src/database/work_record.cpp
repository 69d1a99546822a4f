/*
 * Derives identifiers for records that keep a whole work, and converts lists of works to and from
 * backup arrays. Absent works are left out in both directions, so positions in a list don't
 * survive a round trip, but the order does.
 */
#include "database/work_record.h"

#include "model/field_json.h"
#include "utils/background.h"
#include "utils/hash.h"

namespace WorkRecord {

QString orNull(const Text& text) { return text.value_or(QStringLiteral("null")); }
QString orNull(const Int& number) { return number ? QString::number(*number) : QStringLiteral("null"); }

// Kind "K", siteType 1, no url and siteId "s" are hashed as "K1nulls"; changing the order or
// spelling would give stored works new identifiers.
std::int64_t idOf(QStringView kind, const SearchItem& work) {
    return recordIdHash(kind.toString() + orNull(work.siteType) + orNull(work.url) + orNull(work.siteId));
}

std::vector<SearchItem> parseBackup(const QByteArray& bytes) {
    Json value = JsonText::parse(QByteArrayView(bytes));
    if (!value.is_array()) throw WrongShape{};
    // One slot per element lets each thread write only its own positions without a lock, and keeps
    // the order of the array.
    std::vector<std::optional<SearchItem>> read(value.size());
    parallelSlices(value.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Json& element = value[i];
            if (element.is_null()) continue;
            if (!element.is_object()) throw FieldJson::TypeError("备份中的作品不是 JSON 对象");
            read[i] = SearchItem::fromJson(element);
        }
    });
    // Must come after the slices, which read elements of `value` by reference.
    releaseLater(std::move(value));
    std::vector<SearchItem> works;
    works.reserve(read.size());
    for (auto& work : read)
        if (work) works.push_back(std::move(*work));
    return works;
}

Json backupOf(const std::vector<std::optional<SearchItem>>& works) {
    Json array = Json::array();
    for (const auto& work : works)
        if (work) array.push_back(work->toJson());
    return array;
}

}  // namespace WorkRecord
