// backup: backing up 2,000 favourites of 500 chapters each, against the zip command packing the same JSON.
// backup-stall: the event loop's longest pause during that backup and during its restore, against the time
// each takes.
// restore-memory: resident memory after the fourth restore of that archive, against after the first: what a
// restore frees goes back to the system.
#include "bench_shelf.h"
#include "bench_support.h"
#include "platform/freed_memory.h"

#include "database/data_base.h"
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

namespace {

// Runs `work` while the event loop is watched; returns {duration, longest pause}.
std::pair<double, double> watched(const std::function<void()>& work) {
    QElapsedTimer whole;
    Bench::LongestPause pause(2);
    whole.start();
    pause.start();
    work();
    pause.stop();
    return {double(whole.elapsed()), pause.longestMs()};
}

}  // namespace

int main(int argc, char** argv) {
    FreedMemory::boundLargeBlocks();  // as the program sets it at its start
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const Folders::Override folders(folder.path());
    DataProtection::setKeyringEnabled(false);
    runTask(DataBaseUtils::init());
    Bench::storeShelf(2000, 500);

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
    const double afterFirst = double(Bench::residentKilobytes());
    for (int i = 0; i < 3; ++i) runTask(Backup::restore(archive, false), 300000);
    const double afterFourth = double(Bench::residentKilobytes());
    DataBaseUtils::setDatabase(nullptr);

    int failures = Bench::report("backup", backupMs / zipMs, 3, backupMs, zipMs);
    const double stall = std::max(backupPause / backupMs, restorePause / restoreMs);
    std::fprintf(stderr, "backup-stall: backup %.0f ms with a %.0f ms pause, restore %.0f ms with a %.0f ms pause\n",
                 backupMs, backupPause, restoreMs, restorePause);
    failures += Bench::report("backup-stall", stall, 0.1, stall, 1);
    failures +=
        Bench::report("restore-memory", afterFourth / afterFirst, 1.1, afterFourth / 1024, afterFirst / 1024, "MiB");
    return failures ? 1 : 0;
}
