// Writes the same day's backup again and again, for a test that kills it at any moment. Each archive
// holds one entry that names its round and is long enough that a write takes a while.
//   backup_crash_writer <root folder> <first round>
// prints "wrote <round>" once each archive stands in its place.
#include "exchange/backup.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <cstdio>

#include "backup_crash_round.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 2;
    const Folders::Override folders(QString::fromLocal8Bit(argv[1]));
    for (int round = std::atoi(argv[2]);; ++round) {
        Backup::writeDay(BackupCrash::day, {{QStringLiteral("rule.json"), BackupCrash::content(round)}});
        std::printf("wrote %d\n", round);
        std::fflush(stdout);
    }
}
