// A write that fails for want of room says so, in the program's words.
#include "utils/write_failure.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

TEST(WriteFailure, AFullDiskSaysSoAndOtherFailuresGiveTheSystemsReason) {
    // On Linux this device opens normally and refuses each write as if the disk were full. Where
    // it does not exist, the test is skipped.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly)) GTEST_SKIP() << "no /dev/full";
    // QFile buffers, so the write itself may succeed and the error appear only on flushing; either
    // counts.
    const bool failed = full.write(QByteArray(1 << 16, 'x')) < 0 || !full.flush();
    EXPECT_TRUE(failed);
    EXPECT_EQ(WriteFailure::of(full), QStringLiteral("磁盘已满"));

    QTemporaryDir folder;
    QFile missing(folder.filePath(QStringLiteral("no/such/folder/file")));
    EXPECT_FALSE(missing.open(QIODevice::WriteOnly));
    EXPECT_EQ(WriteFailure::of(missing), missing.errorString());
    EXPECT_NE(WriteFailure::of(missing), QStringLiteral("Unknown error"));
}
