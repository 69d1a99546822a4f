// The store survives being killed at any moment: every announced commit is there and whole, nothing is half written.
#include "crash_records.h"

#include "database/data_base.h"

#include "support/killed_writer.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <random>

namespace {

// Every record must be a whole one, and together they must be indices 0 to some M without a gap.
// Returns M, or -1 for an empty store.
std::int64_t checkStore(const QString& folder) {
    const auto db =
        Store::Database::open(folder, QStringLiteral("korviDB"), {Store::Database::registrar<CacheDataItem>()});
    Store::Statement integrity(db->readConnection(), "PRAGMA integrity_check");
    EXPECT_TRUE(integrity.step());
    EXPECT_EQ(integrity.blob(0).toByteArray(), QByteArray("ok"));

    const auto records = db->collection<CacheDataItem>().all();
    std::vector<bool> seen(records.size(), false);
    for (const auto& record : records) {
        const std::int64_t index = record.chapterIndex;
        if (index < 0 || index >= std::int64_t(records.size())) {
            ADD_FAILURE() << "a record out of sequence: " << index << " among " << records.size();
            continue;
        }
        seen[size_t(index)] = true;
        if (record != crashRecord(index)) ADD_FAILURE() << "record " << index << " is not whole";
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool found) { return found; })) << "a gap among the records";
    return std::int64_t(records.size()) - 1;
}

}  // namespace

TEST(StoreCrash, EveryAnnouncedCommitSurvivesAKillAtARandomMoment) {
    const ScratchFolders folders;
    const QString folder = QDir(folders.root()).filePath(QStringLiteral("crash"));
    const QString writerPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("store_crash_writer"));
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> linesBeforeKill(0, 40);
    std::uniform_int_distribution<int> extraMicroseconds(0, 3000);

    std::int64_t announced = -1;  // the last index announced as committed
    int killedWhileWriting = 0;
    for (int round = 0; round < 50; ++round) {
        // Kill it after a random number of announced commits, a random few microseconds later.
        const int lines = linesBeforeKill(random);
        const KilledWriter run =
            killWriter(writerPath, {folder, QString::number(announced + 1), QStringLiteral("1000000")}, lines,
                       extraMicroseconds(random));
        ASSERT_TRUE(run.fault.isEmpty()) << run.fault.toStdString();

        for (const QByteArray& line : run.output.split('\n')) {
            if (line.isEmpty()) continue;
            ASSERT_TRUE(line.startsWith("committed ")) << line.toStdString();
            const std::int64_t index = line.mid(10).toLongLong();
            ASSERT_EQ(index, announced + 1) << "commits are announced in order";
            announced = index;
        }
        if (lines > 0) ++killedWhileWriting;

        const std::int64_t last = checkStore(folder);
        ASSERT_GE(last, announced) << "an announced commit was lost in round " << round;
        ASSERT_FALSE(::testing::Test::HasFailure()) << "round " << round;
    }
    EXPECT_GE(killedWhileWriting, 40);
    EXPECT_GT(announced, 500);
}
