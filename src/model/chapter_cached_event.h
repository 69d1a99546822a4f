// The event-bus event that tells a reader its work has been cached whole.
#pragma once
#include "model/search_item.h"

#include <memory>

struct ChapterCachedEvent {
    std::shared_ptr<SearchItem> searchItem;
};
