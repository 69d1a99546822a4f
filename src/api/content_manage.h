// The one entry point through which readers and players get a chapter's content: served from the content
// cache while fresh, else fetched by the rule and stored, with the next chapters loaded ahead.
#pragma once
#include "model/search_item.h"
#include "utils/task.h"

#include <QStringList>
#include <chrono>
#include <cstdint>
#include <optional>

namespace ContentManage {

inline constexpr int freshDays = 30;

// The content of the work's current chapter (durChapterIndex), an empty list, or none when the rule has no
// content section. `preloadCount` counts the chapter itself: with `loadNext`, the following chapters up to
// index + preloadCount - 1 are cached one after another, each `preloadDelay()` after the one before.
// Throws "规则不存在" when the chapter is not cached and no rule has the work's siteId.
Task<std::optional<QStringList>> loadContent(SearchItem item, bool loadNext = false, int preloadCount = 3);

// Whether a cache entry exists for that chapter, fresh or not.
bool isCacheContent(std::int64_t index, const SearchItem& item);
// Deletes the cached copy of the current chapter; a missing one is no error.
Task<> clearContent(SearchItem item);

// Fewer than 30 whole days old, or from the future; imported local books never expire.
bool isFresh(const QString& siteId, std::int64_t timeMs);

// The wait between preloaded chapters, 2 seconds unless a test shortens it.
std::chrono::milliseconds preloadDelay();
void setPreloadDelay(std::chrono::milliseconds delay);

}  // namespace ContentManage
