/*
 * Walks the flat list once, opening a road where the index changes and widening the last road's
 * view with each chapter.
 */
#include "model/chapter_road.h"

std::vector<ChapterRoad> parseRoads(const std::vector<ChapterItem>& chapters, std::int64_t currentIndex) {
    std::vector<ChapterRoad> roads;
    if (chapters.empty() || !chapters.front().maxRoadCount || *chapters.front().maxRoadCount <= 0) return roads;
    std::optional<std::int64_t> lastRoad = -1;
    for (size_t i = 0; i < chapters.size(); ++i) {
        const ChapterItem& chapter = chapters[i];
        // Only neighbours are compared: indexes 0, 0, 1, 0 make three roads.
        if (!chapter.roadIndex || chapter.roadIndex != lastRoad) {
            lastRoad = chapter.roadIndex.value_or(0);
            roads.push_back({chapter.roadName.value_or(QString()), {}, -1, std::int64_t(i)});
        }
        ChapterRoad& road = roads.back();
        // With startIndex 4 and i 6 the view holds 3 chapters.
        road.chapters = std::span(chapters).subspan(size_t(road.startIndex), i + 1 - size_t(road.startIndex));
        if (std::int64_t(i) == currentIndex) road.currentRoadIndex = *lastRoad;
    }
    return roads;
}
