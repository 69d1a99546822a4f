// The texts and formats that users read: status texts, clock and size texts, address fixing, joining.
#include "utils/colors.h"
#include "utils/formats.h"
#include "utils/http_texts.h"
#include "utils/url_fix.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
QString q(const char* text) { return QString::fromUtf8(text); }
}  // namespace

TEST(Texts, HttpStatusDescriptions) {
    // One text covers codes without an entry: 419 and 509 inside the error range, 200 as a
    // success, and 600 and -1 outside the range of HTTP.
    const QString unknown = q("未知状态码: 服务器返回了一个未识别的状态码。");
    const struct {
        int code;
        QString text;
    } cases[] = {
        {404, q("未找到: 服务器找不到请求的资源。")},
        {400, q("错误请求: 服务器无法理解请求的格式。客户端不应在未修改的情况下重复此请求。")},
        {417, q("未满足期望值: 服务器未满足\"期望\"请求标头字段的要求。")},
        {503, q("服务不可用: 服务器目前无法使用（由于超载或停机维护）。通常，这只是暂时状态。")},
        {511, q("网络需要认证: 客户端需要进行身份验证才能获得网络访问权限。")},
        {419, unknown},
        {509, unknown},
        {200, unknown},
        {600, unknown},
        {-1, unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::getHttpStatusDescription(c.code), c.text) << c.code;
}

TEST(Texts, UserAgentAmongRuleHeaders) {
    // The header name is matched without regard to case or outer spaces, and the first match in
    // document order wins. An empty value is still a value, so it gives an empty string and not
    // nullopt.
    const struct {
        std::optional<QString> json;
        std::optional<QString> agent;
    } cases[] = {
        {q(R"({"Referer":"r","User-Agent ":"UA/1"})"), q("UA/1")},
        {q(R"({"  USER-AGENT":" spaced "})"), q(" spaced ")},  // the name is trimmed, the value is not
        {q(R"({"user-agent":""})"), q("")},
        {q(R"({"user-agent":"first","User-Agent":"second"})"), q("first")},
        {q(R"({"user-agent":"x","n":1})"), std::nullopt},  // a value that is no text spoils the object
        {q(R"(["user-agent"])"), std::nullopt},
        {q(R"({"Referer":"r"})"), std::nullopt},
        {q("not json"), std::nullopt},
        {q(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utils::getHttpHeadersValue(c.json), c.agent) << c.json.value_or(q("<none>")).toStdString();
    // The overload for a list of pairs trims names in the same way.
    EXPECT_EQ(
        Utils::getHttpHeadersValue(QList<QPair<QString, QString>>{{q("Accept"), q("*")}, {q(" User-Agent"), q("M")}}),
        q("M"));
    EXPECT_EQ(Utils::getHttpHeadersValue(QList<QPair<QString, QString>>{{q("Accept"), q("*")}}), std::nullopt);
}

TEST(Texts, ClockTexts) {
    // The two formats differ in hours and sign. 3'723'900 ms is 3723 whole seconds, the fraction
    // being cut off, and reads 01:02:03 as a timestamp but 1:02:03 as a duration. For -65'000 the
    // timestamp drops the sign and the duration keeps it.
    const struct {
        std::int64_t ms;
        const char* timestamp;
        const char* duration;
    } cases[] = {
        {0, "00:00", "00:00"},
        {999, "00:00", "00:00"},
        {65'000, "01:05", "01:05"},
        {-65'000, "01:05", "-01:05"},
        {307'000, "05:07", "05:07"},
        {187'900, "03:07", "03:07"},
        {3'600'000, "01:00:00", "1:00:00"},
        {3'723'900, "01:02:03", "1:02:03"},
        {36'000'000, "10:00:00", "10:00:00"},
        {360'000'000, "100:00:00", "100:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::formatTimestamp(c.ms), q(c.timestamp)) << c.ms;
        EXPECT_EQ(Utils::formatDuration(std::chrono::milliseconds(c.ms)), q(c.duration)) << c.ms;
    }
    EXPECT_EQ(Utils::formatDuration(1h + 2min + 3s + 900ms), q("1:02:03"));
    // INT64_MIN has no positive counterpart in 64 bits, so plain negation would overflow. Its
    // magnitude is one millisecond above INT64_MAX and falls in the same second, hence the equal
    // texts.
    EXPECT_EQ(Utils::formatTimestamp(INT64_MIN), Utils::formatTimestamp(INT64_MAX));
}

TEST(Texts, FileSizes) {
    // Plain bytes carry no decimals, larger units carry two. The unit is chosen before rounding:
    // 1048575 is still below 1048576, so it is divided by 1024 and 1023.999 rounds to 1024.00K,
    // not to 1.00M.
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0B"},
        {512, "512B"},
        {1023, "1023B"},
        {1024, "1.00K"},
        {1536, "1.50K"},
        {1048575, "1024.00K"},
        {1048576, "1.00M"},
        {1073741824, "1.00G"},
        {1099511627776, "1.00T"},
        {5 * 1099511627776LL, "5.00T"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::getFileSizeText(c.bytes), q(c.text)) << c.bytes;
}

TEST(Texts, SchemeOfSchemeRelativeAddresses) {
    // The address takes the scheme of the base, and http when the base has none. "://a.com" counts
    // as having none because nothing stands before the colon.
    const struct {
        const char* base;
        const char* result;
    } cases[] = {
        {"https://a.com/x", "https://b.com/p"}, {"ftp://a.com", "ftp://b.com/p"}, {"", "http://b.com/p"},
        {"a.com/path", "http://b.com/p"},       {"://a.com", "http://b.com/p"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::fixUrl(q("//b.com/p"), q(c.base)), q(c.result)) << c.base;
}

TEST(Texts, AddressesAgainstTheHost) {
    // Both sides are trimmed before joining. A relative path is added to the host's directory, so
    // user/login under /book/ becomes /book/user/login, while "?page=2" replaces only the query.
    // Request options after a comma pass through unencoded. The word "null" counts as no address,
    // and without a host a path is returned as it is.
    const struct {
        const char* url;
        const char* host;
        const char* result;
    } cases[] = {
        {"/login", "https://a.com", "https://a.com/login"},
        {" user/login ", " https://a.com/book/ ", "https://a.com/book/user/login"},
        {"//b.com/in", "https://a.com", "https://b.com/in"},
        {"//b.com/in", "http://a.com", "http://b.com/in"},
        {"//b.com/in", "", "http://b.com/in"},
        {"http://c.com/x", "https://a.com", "http://c.com/x"},
        {"ftp://c.com/x", "https://a.com", "ftp://c.com/x"},
        {"/s?k=1,{\"method\":\"POST\"}", "https://a.com", "https://a.com/s?k=1,{\"method\":\"POST\"}"},
        {"?page=2", "https://a.com/list?page=1", "https://a.com/list?page=2"},
        {"", "https://a.com", ""},
        {"  ", "https://a.com", ""},
        {"null", "https://a.com", ""},
        {"/login", "", "/login"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::urlFix(q(c.url), q(c.host)), q(c.result)) << c.url << " @ " << c.host;
}

TEST(Texts, LinkingSkipsEmptyParts) {
    EXPECT_EQ(Utils::link(q("A"), q("")).text(), q("A"));
    EXPECT_EQ(Utils::link(q(""), q("B")).text(), q("B"));
    EXPECT_EQ(Utils::link(q("A"), q("B")).link(q("C")).text(), q("A | B | C"));
    // Leading empty parts must not leave a separator behind, so D stands alone.
    EXPECT_EQ(Utils::link(q(""), q("")).link(q("")).link(q("D")).text(), q("D"));
    EXPECT_TRUE(Utils::empty(std::nullopt));
    EXPECT_TRUE(Utils::empty(q("")));
    // Nothing is trimmed here: a single space counts as content.
    EXPECT_FALSE(Utils::empty(q(" ")));
}

TEST(Texts, ColoursForBadgesAndLetters) {
    // The result is black or white by relative luminance, not a channel-wise inverse. The grey
    // 0xbb has a luminance of about 0.497 and gets white; 0xbc has about 0.503 and gets black.
    const struct {
        Utils::Argb colour;
        Utils::Argb inverted;
    } cases[] = {
        {0xffffffff, 0xff000000}, {0x80ffffff, 0x80000000},  // the opacity is kept
        {0xff000000, 0xffffffff}, {0xffbbbbbb, 0xffffffff},  // luminance 0.5 or less: white
        {0xffbcbcbc, 0xff000000}, {0x40ffff00, 0x40000000},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::invertColor(c.colour), c.inverted) << std::hex << c.colour;
    // The scale runs from 0 to 255, not from 0 to 1.
    EXPECT_DOUBLE_EQ(Utils::lightness(0xffffffff), 255.0);
    EXPECT_DOUBLE_EQ(Utils::lightness(0xff000000), 0.0);
    // The colours are random, so only the bounds of each channel can be checked, over many draws.
    // Red alone has a lower bound, and that keeps the colour away from black.
    for (int i = 0; i < 500; ++i) {
        const Utils::Argb colour = Utils::getRandomColor();
        EXPECT_EQ(colour >> 24, 0xffu);
        EXPECT_LE((colour >> 16) & 0xff, 254u);
        EXPECT_GE((colour >> 16) & 0xff, 96u) << "never nearly black";
        EXPECT_LE((colour >> 8) & 0xff, 199u);
        EXPECT_LE(colour & 0xff, 99u);
    }
}
