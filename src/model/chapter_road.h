// Roads: alternative sources of the same chapters, cut back out of a work's flat chapter list.
#pragma once
#include "model/search_item.h"

#include <cstdint>
#include <span>
#include <vector>

struct ChapterRoad {
    QString name;                           // the roadName of its first chapter, or empty
    std::span<const ChapterItem> chapters;  // a view into the flat list it was cut from
    std::int64_t currentRoadIndex = -1;     // the road's number on the road holding the current chapter
    std::int64_t startIndex = 0;            // index of its first chapter in the flat list
};

// Cuts wherever roadIndex changes between neighbours; no roads when the first
// chapter's maxRoadCount is unset or not positive. The roads view `chapters`,
// which must outlive them.
std::vector<ChapterRoad> parseRoads(const std::vector<ChapterItem>& chapters, std::int64_t currentIndex);
