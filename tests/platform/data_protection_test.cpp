/*
 * Checks that DataProtection seals strings so that they can be read back, with a key kept as a
 * file in the application support folder. Both tests hold a ScratchFolders while they call it, and
 * the second takes another to look at a value from outside its own folders.
 */
#include "platform/data_protection.h"

#include "platform/folders.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

TEST(DataProtection, RoundTripsWithoutClearTextAndKeepsTheKeyPrivate) {
    ScratchFolders folders;
    const QString secret = QStringLiteral("pa55 密码");
    const QString stored = DataProtection::protect(secret);
    EXPECT_TRUE(DataProtection::isProtected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("pa55")));
    EXPECT_NE(stored, DataProtection::protect(secret));  // a fresh nonce every time
    EXPECT_EQ(DataProtection::unprotect(stored), secret);
    EXPECT_EQ(DataProtection::protect(QString()), QString());

    const QFileInfo key(QDir(Folders::applicationSupport()).filePath(QStringLiteral("data-protection.key")));
    ASSERT_TRUE(key.exists());
    // Group and other read bits must both be clear; owner bits are masked out and not judged.
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(DataProtection, ClearTextFromEarlierVersionsAndForeignValues) {
    ScratchFolders folders;
    EXPECT_EQ(DataProtection::unprotect(QStringLiteral("plain")), QStringLiteral("plain"));
    QString stored = DataProtection::protect(QStringLiteral("secret"));
    // Swapping A for B, or anything else for A, guarantees a changed character whatever the nonce
    // made of this place.
    stored[20] = stored[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');  // inside the sealed bytes
    EXPECT_FALSE(DataProtection::unprotect(stored));
    EXPECT_FALSE(DataProtection::unprotect(QStringLiteral("kv1:short")));
    // Another user's key cannot open it.
    const QString mine = DataProtection::protect(QStringLiteral("secret"));
    ScratchFolders elsewhere;
    EXPECT_FALSE(DataProtection::unprotect(mine));
}
