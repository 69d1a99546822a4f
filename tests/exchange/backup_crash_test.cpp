// A backup killed at any moment leaves the day's earlier archive whole: it is only ever replaced by a
// finished one.
#include "exchange/backup.h"

#include "support/killed_writer.h"
#include "support/scratch.h"

#include "backup_crash_round.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <random>

TEST(BackupCrash, AKilledBackupLeavesTheEarlierArchiveWhole) {
    const ScratchFolders folders;
    const QString writerPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backup_crash_writer"));
    std::mt19937 random(20261229);
    std::uniform_int_distribution<int> linesBeforeKill(0, 2);
    std::uniform_int_distribution<int> extraMicroseconds(0, 60000);

    int announced = -1;  // the last round the writer said stands in place
    int killedWhileWriting = 0;
    for (int round = 0; round < 24; ++round) {
        const int lines = linesBeforeKill(random);
        const KilledWriter run =
            killWriter(writerPath, {folders.root(), QString::number(announced + 1)}, lines, extraMicroseconds(random));
        ASSERT_TRUE(run.fault.isEmpty()) << run.fault.toStdString();
        const int before = announced;
        for (const QByteArray& line : run.output.split('\n'))
            if (line.startsWith("wrote ")) announced = line.mid(6).toInt();
        if (announced == before) ++killedWhileWriting;

        QFile file(Backup::fileOf(BackupCrash::day));
        if (announced < 0 && !file.exists()) continue;  // killed before the first archive stood
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "an announced archive is gone";
        const std::vector<Backup::Entry> entries = Backup::entriesOf(file.readAll());
        ASSERT_EQ(entries.size(), 1u);
        const QByteArray& bytes = entries.front().bytes;
        const int stored = bytes.left(bytes.indexOf('\n')).mid(6).toInt();
        // The archive in place is the last announced one, or the next, renamed just before the kill.
        EXPECT_TRUE(stored == announced || stored == announced + 1) << stored << " after " << announced;
        EXPECT_EQ(bytes, BackupCrash::content(stored)) << "the archive of round " << stored << " is not whole";
        announced = stored;
    }
    EXPECT_GT(killedWhileWriting, 0) << "no kill fell inside a write";
}
