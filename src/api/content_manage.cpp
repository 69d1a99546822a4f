/*
 * Returns a chapter's content from the cache while it is fresh and otherwise runs the rule's
 * content operation and stores what it found. loadContent and preload call each other: each load
 * may launch a detached preload, which waits, moves one chapter on and loads again with a count
 * one lower. The chain ends when the count reaches zero, the index passes the last chapter, or a
 * load throws. Reading, checking and clearing the cache share the id built by cacheId.
 */
#include "api/content_manage.h"

#include "api/api_from_rule.h"
#include "database/cache_data_item.h"
#include "database/site_rule_manage.h"
#include "utils/clock.h"

#include <qcoro/qcorotimer.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace ContentManage {

namespace {

std::chrono::milliseconds& delaySlot() {
    static std::chrono::milliseconds delay{2000};
    return delay;
}

// A missing siteId or url becomes the text "null", and loadContent writes the same substitutes
// into the entry it stores.
std::int64_t cacheId(const SearchItem& item, std::int64_t index) {
    return CacheDataItem::idOf(item.siteId.value_or(QStringLiteral("null")), item.url.value_or(QStringLiteral("null")),
                               index);
}

// The next chapter, after the delay; nobody waits for it and its failures end the chain quietly.
Task<> preload(SearchItem item, int preloadCount) {
    try {
        co_await QCoro::sleepFor(preloadDelay());
        SearchItem next = item.copyWith({.durChapterIndex = *item.durChapterIndex + 1});
        // With a count of 3 at index 10, chapters 10, 11 and 12 are loaded; the call for 13
        // arrives with 0 and returns at once.
        co_await loadContent(std::move(next), true, preloadCount - 1);
    } catch (const std::exception&) {
    }
}

void startPreload(const SearchItem& item, bool loadNext, int preloadCount) {
    if (!loadNext) return;
    launch(preload(item, preloadCount));
}

// None for anything but an array of strings, which makes loadContent fetch the chapter again
// instead of failing.
std::optional<QStringList> textsOf(const QString& content) {
    try {
        const Json parsed = JsonText::parse(content);
        if (!parsed.is_array()) return std::nullopt;
        QStringList texts;
        for (const Json& value : parsed) {
            if (!value.is_string()) return std::nullopt;
            texts << QString::fromStdString(value.get<std::string>());
        }
        return texts;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::chrono::milliseconds preloadDelay() { return delaySlot(); }
void setPreloadDelay(std::chrono::milliseconds delay) { delaySlot() = delay; }

bool isFresh(const QString& siteId, std::int64_t timeMs) {
    if (siteId == CacheDataItemManage::localBook) return true;
    constexpr std::int64_t dayMs = 24LL * 60 * 60 * 1000;
    // Whole days by integer division: 29 days and 23 hours give 29, still fresh, while exactly 30
    // days give 30 and are stale.
    return (Clock::nowMs() - timeMs) / dayMs < freshDays;
}

Task<std::optional<QStringList>> loadContent(SearchItem item, bool loadNext, int preloadCount) {
    if (preloadCount <= 0) co_return QStringList{};
    if (!item.durChapterIndex || !*std::as_const(item).chapters) throw std::runtime_error("作品没有当前章节");
    const std::int64_t index = *item.durChapterIndex;
    const std::vector<ChapterItem>& chapters = item.chapterList();
    if (index < 0 || index >= std::int64_t(chapters.size())) co_return QStringList{};

    const auto cached = co_await CacheDataItemManage::get(cacheId(item, index));
    if (cached && isFresh(cached->siteId, cached->time)) {
        startPreload(item, loadNext, preloadCount);
        if (auto texts = textsOf(cached->content)) co_return texts;
    }

    std::optional<SiteRule> rule;
    // This siteId needs no stored rule: one is built from the work's name and url.
    if (item.siteId == u"magnet")
        rule = SiteRule::magnetRule(item.name.value_or(QString()), item.url.value_or(QString()));
    else
        rule = co_await SiteRuleManage::findSiteRuleWithId(item.siteId);
    if (!rule) throw std::runtime_error("规则不存在");

    const ContentResult result = co_await APIFromRule(*rule).content(chapters[size_t(index)].toJson(false));
    // An empty result is not stored, so the next call asks the rule again.
    if (result.data && !result.data->isEmpty()) {
        Json list = Json::array();
        for (const QString& text : *result.data) list.push_back(text.toStdString());
        CacheDataItem entry;
        entry.siteId = item.siteId.value_or(QStringLiteral("null"));
        entry.searchUrl = item.url.value_or(QStringLiteral("null"));
        entry.chapterIndex = index;
        entry.time = Clock::nowMs();
        entry.content = JsonText::dumpQ(list);
        // Not awaited: the caller gets the content without waiting for the write.
        launch(CacheDataItemManage::update(std::move(entry)));
    }
    // A fresh but unreadable entry has already started its preload above; this test keeps a second
    // chain from starting.
    if (!cached || !isFresh(cached->siteId, cached->time)) startPreload(item, loadNext, preloadCount);
    co_return result.data;
}

bool isCacheContent(std::int64_t index, const SearchItem& item) {
    return CacheDataItemManage::getSync(cacheId(item, index)).has_value();
}

Task<> clearContent(SearchItem item) {
    // Without a current chapter, the entry of chapter 0 is removed.
    co_await CacheDataItemManage::remove(cacheId(item, item.durChapterIndex.value_or(0)));
}

}  // namespace ContentManage
