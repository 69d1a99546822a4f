// A work of one site (SearchItem) with its chapters (ChapterItem): a search hit, a favourite, a history entry.
#pragma once
#include "model/deferred.h"
#include "model/field.h"
#include "utils/json.h"

#include <string_view>
#include <vector>

// One chapter, episode or item of a work. Every field may be unset.
struct ChapterItem {
    static constexpr std::string_view schemaName = "ChapterItem";

    Text contentUrl;  // carried and stored; set by no operation
    Text cover;       // carried and stored; set by no operation
    Text name;
    Text time;  // as the chapter page gave it
    Text url;   // where the content is loaded from
    Text roadName;
    Int roadIndex;     // the road's number, from 0 in page order
    Int maxRoadCount;  // unset or 0 for a list without roads

    // `all` false leaves out "contentUrl" and "cover": the form rule scripts see.
    Json toJson(bool all = true) const;
    // Strict: a member of the wrong JSON type throws FieldJson::TypeError.
    static ChapterItem fromJson(const Json& object);

    bool operator==(const ChapterItem&) const = default;
};

// JSON member order; "roadIndex" comes before "name", "maxRoadCount" right before "url".
template <>
inline const auto fieldsOf<ChapterItem> = std::tuple{
    Field{"contentUrl", &ChapterItem::contentUrl},
    Field{"cover", &ChapterItem::cover},
    Field{"roadIndex", &ChapterItem::roadIndex},
    Field{"name", &ChapterItem::name},
    Field{"time", &ChapterItem::time},
    Field{"roadName", &ChapterItem::roadName},
    Field{"maxRoadCount", &ChapterItem::maxRoadCount},
    Field{"url", &ChapterItem::url},
};

using ChapterList = std::optional<std::vector<ChapterItem>>;

// One work found on one site. A new work is made by create(), which applies
// the constructor's defaults and gives it a searchId.
struct SearchItem {
    static constexpr std::string_view schemaName = "SearchItem";

    Text searchUrl;   // the list request that held the work; empty after a redirect
    Text chapterUrl;  // the chapter page last loaded
    Int searchId;     // identity while shown; kept by copies and by a change of source
    Text siteName;
    Text siteId;  // the rule's siteId, "localBook" or "magnet"
    Text cover;
    Text name;
    TextList author;
    Text lastChapter;
    Text description;
    TextList tags;
    Text url;  // with siteType and siteId, the work's identity in the stores
    Int siteType;
    Text durChapter;
    Int durChapterIndex;
    Int durContentIndex;
    Int chaptersCount;
    Bool reverseChapter;
    Deferred<ChapterList> chapters;  // flat: the roads one after another
    Int createTime;
    Int updateTime;  // unset: the chapter list was never loaded
    Int lastReadTime;
    Text group;  // favourite groups joined by "|"
    Real playerSpeed;
    Int skipStartEnd;   // low 16 bits: seconds skipped at the start; next 16: before the end
    Bool enableUpdate;  // unset counts as true
    Bool updateFlag;    // the shelf's mark of new chapters
    Bool isRedirectToDetail;
    Bool switchNetworkAdapter;

    // The constructor: defaults for the unset fields, then a computed searchId
    // unless one was given.
    static SearchItem create(SearchItem fields);
    void applyDefaults();

    // A copy through the constructor; the given arguments replace this work's values.
    struct Changes {
        std::optional<std::vector<ChapterItem>> chapters;
        Int chaptersCount;
        Int createTime;
        Int durChapterIndex;
    };
    SearchItem copyWith(const Changes& changes = {}) const;

    // Turns this work in place into the same work on another site.
    void changeTo(const SearchItem& source);

    Json toJson() const;
    // Strict readers. fromJson makes a new work; loadFromJson overwrites every
    // field of this one, and leaves it untouched when the read fails.
    static SearchItem fromJson(const Json& object);
    void loadFromJson(const Json& object);

    // The work as the rule engine's scripts see it (params.queryInfo).
    Json toJsonParse() const;

    // The chapters, an unset list reading as empty.
    const std::vector<ChapterItem>& chapterList() const;
    std::vector<ChapterItem>& mutableChapters();

    // After a store read: the constructor's defaults take the place of nulls.
    void afterRead() { applyDefaults(); }
};

template <>
inline const auto fieldsOf<SearchItem> = std::tuple{
    Field{"searchUrl", &SearchItem::searchUrl},
    Field{"chapterUrl", &SearchItem::chapterUrl},
    Field{"searchId", &SearchItem::searchId},
    Field{"siteName", &SearchItem::siteName},
    Field{"siteId", &SearchItem::siteId},
    Field{"cover", &SearchItem::cover},
    Field{"name", &SearchItem::name},
    Field{"author", &SearchItem::author},
    Field{"lastChapter", &SearchItem::lastChapter},
    Field{"description", &SearchItem::description},
    Field{"tags", &SearchItem::tags},
    Field{"url", &SearchItem::url},
    Field{"siteType", &SearchItem::siteType},
    Field{"durChapter", &SearchItem::durChapter, 0, QString()},
    Field{"durChapterIndex", &SearchItem::durChapterIndex},
    Field{"durContentIndex", &SearchItem::durContentIndex},
    Field{"chaptersCount", &SearchItem::chaptersCount},
    Field{"reverseChapter", &SearchItem::reverseChapter, 0, false},
    Field{"chapters", &SearchItem::chapters},
    Field{"createTime", &SearchItem::createTime},
    Field{"updateTime", &SearchItem::updateTime},
    Field{"lastReadTime", &SearchItem::lastReadTime},
    Field{"group", &SearchItem::group},
    Field{"playerSpeed", &SearchItem::playerSpeed, 0, 1.0},
    Field{"skipStartEnd", &SearchItem::skipStartEnd, 0, std::int64_t(0)},
    Field{"enableUpdate", &SearchItem::enableUpdate, 0, true},
    Field{"updateFlag", &SearchItem::updateFlag, 0, false},
    Field{"isRedirectToDetail", &SearchItem::isRedirectToDetail, 0, false},
    Field{"switchNetworkAdapter", &SearchItem::switchNetworkAdapter},
};
