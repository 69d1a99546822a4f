/*
 * Checks the random generators by their statistics and by the one part of a uuid that follows the
 * clock.
 */
#include "utils/random.h"
#include "utils/clock.h"

#include <gtest/gtest.h>
#include <QSet>

TEST(RandomCode, AlphabetWithoutZeroAndWithADoubleA) {
    EXPECT_EQ(Utils::randomCode(0), QString());
    EXPECT_EQ(Utils::randomCode(-3), QString());
    const QString code = Utils::randomCode(20000);
    ASSERT_EQ(code.size(), 20000);
    QSet<QChar> seen;
    qsizetype as = 0, bs = 0;
    for (const QChar c : code) {
        seen.insert(c);
        as += c == u'a';
        bs += c == u'b';
    }
    EXPECT_FALSE(seen.contains(u'0'));
    EXPECT_EQ(seen.size(), 62);  // every other character of the alphabet turns up
    // With 63 equally likely places, 20000 draws give about 317 of each letter and 635 of "a",
    // well above the bound of one and a half times.
    EXPECT_GT(as, bs * 3 / 2);   // "a" stands twice in the alphabet
}

TEST(RandomCode, UuidCarriesTheClocksLastDigits) {
    const Clock::Override clock([] { return std::int64_t(1'700'000'123'456'000); });
    const QString first = Utils::uuid();
    ASSERT_EQ(first.size(), 32);
    EXPECT_EQ(first.mid(18, 6), QStringLiteral("123456"));
    // The clock stands still here, so the difference must come from the other characters.
    EXPECT_NE(Utils::uuid(), first);
}
