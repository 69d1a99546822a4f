// A generated shelf for the benchmarks that need a full library.
#pragma once
#include "database/favorite_item.h"
#include "support/run_task.h"

#include <utility>
#include <vector>

namespace Bench {

// Stores `works` favourites of `chapters` chapters each, partly read, in the open library.
inline void storeShelf(int works, int chapters) {
    // Work `w` depends only on its number, so each run with the same counts stores the same shelf.
    std::vector<SearchItem> shelf;
    for (int w = 0; w < works; ++w) {
        SearchItem work = SearchItem::create({.siteName = QStringLiteral("书屋"),
                                              .siteId = QStringLiteral("bench"),
                                              .name = QStringLiteral("第%1本书").arg(w),
                                              .url = QStringLiteral("https://example.test/book/%1").arg(w),
                                              .siteType = 4});
        auto& list = work.mutableChapters();
        for (int c = 0; c < chapters; ++c) {
            ChapterItem chapter;
            chapter.name = QStringLiteral("第%1章 风起云涌").arg(c + 1);
            chapter.url = QStringLiteral("https://example.test/book/%1/%2.html").arg(w).arg(c);
            list.push_back(std::move(chapter));
        }
        work.chaptersCount = chapters;
        // The place read cycles through the chapters: of 500, work 499 stands at 499 and work 500
        // at 0 again. With no chapters the index is 0, which also avoids a modulo by zero.
        work.durChapterIndex = chapters ? w % chapters : 0;
        work.lastReadTime = w;
        shelf.push_back(std::move(work));
        // Full batches of 200 are stored as they fill up; std::exchange leaves `shelf` empty for
        // the next one.
        if (shelf.size() == 200) runTask(FavoriteManage::updateAll(std::exchange(shelf, {})), 120000);
    }
    // The remainder: 450 works leave 50 here, 2,000 leave none.
    if (!shelf.empty()) runTask(FavoriteManage::updateAll(std::move(shelf)), 120000);
}

}  // namespace Bench
