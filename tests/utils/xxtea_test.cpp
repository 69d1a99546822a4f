/*
 * Encrypts and decrypts short texts to check the round trip, the size of the result, the length
 * check that rejects a wrong key or altered data, and how much of the key counts.
 */
#include "utils/xxtea.h"

#include <gtest/gtest.h>

namespace {
const QByteArray key = "mopr_&!^#@k|~tz))(*((";
}

TEST(Xxtea, RoundTripsEveryLength) {
    for (int length = 1; length <= 40; ++length) {
        QByteArray plain(length, 'a');
        for (int i = 0; i < length; ++i) plain[i] = char('a' + i % 26);
        const QByteArray cipher = Xxtea::encrypt(plain, key);
        // The text is rounded up to whole 4-byte words and one word is added: 5 bytes take 2 + 1
        // words, so 12 bytes.
        EXPECT_EQ(cipher.size(), 4 * ((length + 3) / 4 + 1)) << length;
        EXPECT_NE(cipher.left(length), plain);
        EXPECT_EQ(Xxtea::decrypt(cipher, key), plain) << length;
    }
    EXPECT_TRUE(Xxtea::decrypt({}, key).isEmpty());
}

TEST(Xxtea, WrongKeyOrDamagedDataFailsTheLengthCheck) {
    const QByteArray cipher = Xxtea::encrypt("{\"siteName\":\"站点\"}", key);
    EXPECT_THROW(Xxtea::decrypt(cipher, "another key of 16"), Xxtea::Error);
    QByteArray damaged = cipher;
    // XOR with a non-zero value is certain to change the byte.
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x55);
    EXPECT_THROW(Xxtea::decrypt(damaged, key), Xxtea::Error);
}

TEST(Xxtea, UsesOnlyTheFirstSixteenBytesOfTheKey) {
    const QByteArray cipher = Xxtea::encrypt("payload", key);
    EXPECT_EQ(Xxtea::decrypt(cipher, key.left(16) + "anything"), QByteArray("payload"));
}
