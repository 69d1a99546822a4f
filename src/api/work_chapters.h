// The chapter list of a work that a reader opens without one: fetched through the work's rule.
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <memory>

namespace WorkChapters {

// Fetches and sets the work's chapters when it has none; a failure becomes the toast "加载目录" with its
// reason. Whether the work has chapters afterwards.
Task<bool> loadIfEmpty(SiteRule rule, std::shared_ptr<SearchItem> work);
// Fetches the work's chapters anew and sets them when the site gave any; a failure is told as above and
// keeps the chapters it had. Whether the work has chapters afterwards.
Task<bool> refresh(SiteRule rule, std::shared_ptr<SearchItem> work);
// The fetch of `refresh` without the toast: the failure's text for the screen, empty when the request and
// the rule succeeded (the site may still have given no chapters).
Task<QString> fetch(SiteRule rule, std::shared_ptr<SearchItem> work);

}  // namespace WorkChapters
