// The novel reader's content filters: text replacements applied to every paragraph of a chapter.
#pragma once
#include "database/database.h"
#include "model/field.h"
#include "utils/task.h"

#include <string_view>
#include <vector>

// Replaces every match of `src`, a regular expression, with `to`. Every field may be unset.
struct NovelContentFilter {
    static constexpr std::string_view schemaName = "NovelContentFilter";

    Text src;
    Text to;
    Int addTime;  // part of the filter's identity
    Int topTime;  // when pinned; unset when not pinned
    Bool enable;

    // With addTime, src and to, so a change of any of them makes another record;
    // switching or pinning keeps the identifier.
    std::int64_t recordId() const;

    struct Changes {
        Text src;
        Text to;
        Bool enable;
        Int topTime;  // unset unpins: a caller that keeps the pin passes the current one
    };
    // A copy with the given addTime; unset changes keep src, to and enable.
    NovelContentFilter copyWith(Int addTime, const Changes& changes = {}) const;

    bool operator==(const NovelContentFilter&) const = default;
};

template <>
inline const auto fieldsOf<NovelContentFilter> = std::tuple{
    Field{"src", &NovelContentFilter::src},         Field{"to", &NovelContentFilter::to},
    Field{"addTime", &NovelContentFilter::addTime}, Field{"topTime", &NovelContentFilter::topTime},
    Field{"enable", &NovelContentFilter::enable},
};

class NovelContentFulterManage {
public:
    NovelContentFulterManage() = delete;

    // The collection the filter editor watches; throws while no database is open.
    static Store::Collection<NovelContentFilter>& collection();

    // Writes complete after the commit and raise when the write fails; they do nothing
    // while no database is open.
    static Task<> update(NovelContentFilter filter);
    // Named `remove` because `delete` is a keyword in C++.
    static Task<> remove(std::int64_t id);

    // Every filter, enabled or not, in ascending identifier order. Throws while no database is open.
    static std::vector<NovelContentFilter> getAllSync();
};
