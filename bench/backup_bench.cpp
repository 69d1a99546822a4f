// backup: backing up 2,000 favourites of 500 chapters each, against the zip command packing the same JSON.
// backup-stall: the event loop's longest pause during that backup and during its restore, against the time
// each takes.
#include "bench_support.h"

#include "database/data_base.h"
#include "database/favorite_item.h"
#include "exchange/backup.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {

void fill() {
    std::vector<SearchItem> shelf;
    for (int w = 0; w < 2000; ++w) {
        SearchItem work = SearchItem::create({.siteName = QStringLiteral("书屋"),
                                              .siteId = QStringLiteral("bench"),
                                              .name = QStringLiteral("第%1本书").arg(w),
                                              .url = QStringLiteral("https://example.test/book/%1").arg(w),
                                              .siteType = 4});
        auto& list = work.mutableChapters();
        for (int c = 0; c < 500; ++c) {
            ChapterItem chapter;
            chapter.name = QStringLiteral("第%1章 风起云涌").arg(c + 1);
            chapter.url = QStringLiteral("https://example.test/book/%1/%2.html").arg(w).arg(c);
            list.push_back(std::move(chapter));
        }
        work.chaptersCount = 500;
        shelf.push_back(std::move(work));
        if (shelf.size() == 200) runTask(FavoriteManage::updateAll(std::exchange(shelf, {})), 120000);
    }
}

// Runs `work` while a timer measures the event loop's longest pause; returns {duration, longest pause}.
std::pair<double, double> watched(const std::function<void()>& work) {
    QElapsedTimer beat, whole;
    double longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, double(beat.restart())); });
    whole.start();
    beat.start();
    ticker.start(2);
    work();
    ticker.stop();
    longest = std::max(longest, double(beat.elapsed()));
    return {double(whole.elapsed()), longest};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const Folders::Override folders(folder.path());
    DataProtection::setKeyringEnabled(false);
    runTask(DataBaseUtils::init());
    fill();

    const auto [backupMs, backupPause] = watched([] { runTask(Backup::backup(false), 300000); });
    // The zip command on the same JSON, written out first.
    const QString json = folder.filePath(QStringLiteral("favorite.json"));
    QFile out(json);
    out.open(QIODevice::WriteOnly);
    for (const Backup::Entry& entry : Backup::contents()) out.write(entry.bytes);
    out.close();
    const double zipMs = Bench::medianMs(3, [&] {
        QProcess zip;
        zip.setWorkingDirectory(folder.path());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-6"), QStringLiteral("j.zip"),
                                          QStringLiteral("favorite.json")});
        zip.waitForFinished(300000);
        QFile::remove(folder.filePath(QStringLiteral("j.zip")));
    });

    QFile file(Backup::fileOf(QDate::currentDate()));
    file.open(QIODevice::ReadOnly);
    const QByteArray archive = file.readAll();
    const auto [restoreMs, restorePause] = watched([&] { runTask(Backup::restore(archive, false), 300000); });
    DataBaseUtils::setDatabase(nullptr);

    int failures = Bench::report("backup", backupMs / zipMs, 3, backupMs, zipMs);
    const double stall = std::max(backupPause / backupMs, restorePause / restoreMs);
    std::fprintf(stderr, "backup-stall: backup %.0f ms with a %.0f ms pause, restore %.0f ms with a %.0f ms pause\n",
                 backupMs, backupPause, restoreMs, restorePause);
    failures += Bench::report("backup-stall", stall, 0.1, stall, 1);
    return failures ? 1 : 0;
}
