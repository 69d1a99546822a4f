// The renderer's time texts as seconds, and back as seek targets.
#include "media/dlna_renderer.h"

#include <gtest/gtest.h>

TEST(DlnaTime, ReadsPartsFractionsAndEmptyTexts) {
    const struct {
        const char* text;
        std::int64_t seconds;
    } cases[] = {{"1:23:44", 5024},      {"00:00:05.500", 5}, {"0:01:02.999", 62}, {"", 0},
                 {"NOT_IMPLEMENTED", 0}, {"42", 42},          {"2:03", 123}};
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(DlnaTime::toSeconds(QString::fromLatin1(text)), seconds) << text;
    // Times no renderer plays: the sums would overflow, or the fraction is no number of seconds.
    for (const char* unreadable : {"1:xx:00", "-1:00:00", "1::0", "1:0:0:0:0:0:0:0:0:0:0:0", "0:0:1e300", "0:0:inf.0",
                                   "0:0:nan.0", "9223372036854775807:00:00", "0:00:9223372036854775807"})
        EXPECT_THROW(DlnaTime::toSeconds(QString::fromLatin1(unreadable)), std::runtime_error) << unreadable;
    EXPECT_EQ(DlnaTime::fromSeconds(5024), QStringLiteral("1:23:44"));
    EXPECT_EQ(DlnaTime::fromSeconds(-3), QStringLiteral("0:00:00"));
}
