// shelf: process start to a painted shelf of 2,000 works with 500 chapters each, against the same start
// with an empty shelf.
#include "bench_support.h"

#include "database/data_base.h"
#include "database/favorite_item.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

double start(const QString& library) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvi_startup_probe"),
                {library, QStringLiteral("--shelf")});
    probe.waitForReadyRead(60000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    probe.waitForFinished(10000);
    return ms;
}

// A library whose shelf holds `works` favourites of `chapters` chapters each.
void fill(const QString& folder, int works, int chapters) {
    const Folders::Override folders(folder);
    DataProtection::setKeyringEnabled(false);
    runTask(DataBaseUtils::init());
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
        work.durChapterIndex = w % chapters;
        work.lastReadTime = w;
        shelf.push_back(std::move(work));
        if (shelf.size() == 200) runTask(FavoriteManage::updateAll(std::exchange(shelf, {})), 120000);
    }
    if (!shelf.empty()) runTask(FavoriteManage::updateAll(std::move(shelf)), 120000);
    const auto stored = FavoriteManage::list();
    if (int(stored.size()) != works || (works && stored.front().searchItem->chapterList().size() != size_t(chapters)))
        throw std::runtime_error("the benchmark's shelf was not stored");
    DataBaseUtils::setDatabase(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir full, empty;
    fill(full.path(), 2000, 500);
    fill(empty.path(), 0, 0);
    for (int i = 0; i < 2; ++i) start(full.path()), start(empty.path());  // caches warm, versions current
    std::vector<double> fullTimes, emptyTimes;
    for (int i = 0; i < 7; ++i) {
        fullTimes.push_back(start(full.path()));
        emptyTimes.push_back(start(empty.path()));
    }
    std::sort(fullTimes.begin(), fullTimes.end());
    std::sort(emptyTimes.begin(), emptyTimes.end());
    const double shelf = fullTimes[fullTimes.size() / 2], bare = emptyTimes[emptyTimes.size() / 2];
    return Bench::report("shelf", shelf / bare, 1.5, shelf, bare);
}
