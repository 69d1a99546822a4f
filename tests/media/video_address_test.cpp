// Taking a site's content text apart, and what may reach the player at all.
#include "media/video_address.h"
#include "media/video_adapter.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* text;
    const char* url;
    const char* audio;  // nullptr: none
    // Compared by index, so the order counts as well as the content.
    std::vector<std::pair<const char*, const char*>> headers;
};

// "@@" parts video from audio, and either half may end in a comma and a JSON object of headers.
// Both sets end up in one list, the video's first: User-Agent, then Cookie. A number becomes text,
// so 3 gives "3".
TEST(VideoAddress, SplitsAudioAndHeadersOffTheAddress) {
    const std::vector<AddressCase> cases = {
        {"https://a.example/v.m3u8", "https://a.example/v.m3u8", nullptr, {}},
        {"https://a.example/v.mp4,{\"Referer\":\"https://a.example/\",\"X-N\":3}",
         "https://a.example/v.mp4",
         nullptr,
         {{"Referer", "https://a.example/"}, {"X-N", "3"}}},
        {"https://a.example/v.mp4@@https://a.example/a.m4a", "https://a.example/v.mp4", "https://a.example/a.m4a", {}},
        {"https://a.example/v.mp4,{\"User-Agent\":\"UA\"}@@https://a.example/a.m4a,{\"Cookie\":\"c=1\"}",
         "https://a.example/v.mp4",
         "https://a.example/a.m4a",
         {{"User-Agent", "UA"}, {"Cookie", "c=1"}}},
        // A comma that starts no JSON object stays part of the address.
        {"https://a.example/v,1.mp4", "https://a.example/v,1.mp4", nullptr, {}},
        {"https://a.example/v.mp4,{broken", "https://a.example/v.mp4,{broken", nullptr, {}},
        {"/play/v.mp4@@/play/a.mp3", "http://site.example/play/v.mp4", "http://site.example/play/a.mp3", {}},
        {"  https://a.example/v.mp4  ", "https://a.example/v.mp4", nullptr, {}},
        {"https://a.example/v.mp4@@", "https://a.example/v.mp4", nullptr, {}},
    };
    for (const AddressCase& c : cases) {
        const VideoAddress address =
            VideoAddresses::parse(QString::fromUtf8(c.text), QStringLiteral("http://site.example"));
        EXPECT_EQ(address.url, QString::fromUtf8(c.url)) << c.text;
        // No audio must be nullopt rather than an empty string, also when "@@" is there with
        // nothing after it.
        EXPECT_EQ(address.audioUrl, c.audio ? std::optional(QString::fromUtf8(c.audio)) : std::nullopt) << c.text;
        // Fatal, because the loop below indexes the parsed headers by the expected count.
        ASSERT_EQ(address.headers.size(), qsizetype(c.headers.size())) << c.text;
        for (size_t i = 0; i < c.headers.size(); ++i) {
            EXPECT_EQ(address.headers[qsizetype(i)].first, QString::fromUtf8(c.headers[i].first)) << c.text;
            EXPECT_EQ(address.headers[qsizetype(i)].second, QString::fromUtf8(c.headers[i].second)) << c.text;
        }
    }
}

// The scheme is compared without regard to case.
TEST(VideoAddress, OnlyNetworkStreamsReachThePlayer) {
    for (const char* allowed :
         {"http://127.0.0.1:8080/a.mp4", "https://cdn.example/x/index.m3u8?t=1", "HTTPS://A.EXAMPLE/v"})
        EXPECT_TRUE(VideoAddresses::isNetworkStream(QString::fromUtf8(allowed))) << allowed;
    for (const char* refused : {"file:///etc/passwd", "/etc/passwd", "C:\\video.mp4", "av://lavfi:testsrc",
                                "lavf://file:/etc/passwd", "memory://abc", "edl://file.mp4", "ytdl://x",
                                "appending://http://a.example/v", "fd://0", "smb://host/share", "rtmp://a.example/live",
                                "http:/no-host", "http://", "", "-", "concat:a.mp4|b.mp4", "data:video/mp4;base64,AA"})
        EXPECT_FALSE(VideoAddresses::isNetworkStream(QString::fromUtf8(refused))) << refused;
}

// A line break in a value would end that header and start another, here Host; a space is not
// allowed in a header name. Such a header is left out whole, not repaired, and the others keep
// their order.
TEST(VideoAddress, HeadersThatWouldSplitARequestAreDropped) {
    const HeaderList safe = VideoAddresses::safeHeaders({{QStringLiteral("Referer"), QStringLiteral("https://a/")},
                                                         {QStringLiteral("X-Evil"), QStringLiteral("a\r\nHost: b")},
                                                         {QStringLiteral("Bad Name"), QStringLiteral("v")},
                                                         {QStringLiteral("X-Ok"), QStringLiteral("1")}});
    ASSERT_EQ(safe.size(), 2);
    EXPECT_EQ(safe[0].first, QStringLiteral("Referer"));
    EXPECT_EQ(safe[1].first, QStringLiteral("X-Ok"));
}

// tips[i] is the text after i + 1 steps, so the first is that of the mode after auto and the last,
// after step 13, is auto again.
TEST(VideoAspect, TheZoomCycleComesBackToAutoAfterThirteenSteps) {
    VideoAspectRatio mode = VideoAspectRatio::autoRatio;
    std::vector<QString> tips;
    for (int i = 0; i < 13; ++i) {
        mode = VideoAspect::next(mode);
        tips.push_back(VideoAspect::tip(mode));
    }
    EXPECT_EQ(mode, VideoAspectRatio::autoRatio);
    EXPECT_EQ(tips.front(), QStringLiteral("充满"));
    EXPECT_EQ(tips[1], QStringLiteral("16 : 9"));
    EXPECT_EQ(tips[2], QStringLiteral("4 : 3"));
    EXPECT_EQ(tips.back(), QStringLiteral("自动"));
    // Two different answers: 0.0 means stretch to the frame, nullopt means that the mode sets no
    // ratio. Code that treats both as "nothing" would mix up full and auto.
    EXPECT_EQ(VideoAspect::ratio(VideoAspectRatio::full), 0.0);
    EXPECT_EQ(VideoAspect::ratio(VideoAspectRatio::autoRatio), std::nullopt);
    EXPECT_DOUBLE_EQ(*VideoAspect::ratio(VideoAspectRatio::a2k), 1.8962963);
}

// Getters need no instance: the ratio falls back to 16:9, and lengths and positions to 0. A chosen
// ratio such as 4:3 applies all the same.
TEST(VideoAspect, AnAdapterWithoutAnInstanceReportsNothing) {
    KorviKitPlayer player;
    EXPECT_DOUBLE_EQ(player.getAspectRatio(), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(player.getCurrentAspectRatio(), 16.0 / 9.0);
    player.aspectRatio = VideoAspectRatio::a43;
    EXPECT_DOUBLE_EQ(player.getCurrentAspectRatio(), 4.0 / 3.0);
    EXPECT_EQ(player.getMaxLength(), 0);
    EXPECT_EQ(player.getPosition(), 0);
    EXPECT_FALSE(player.getIsPlaying());
    player.seek(1000);  // nothing to seek
    player.pause();
    // The speed is kept by the adapter itself, so it can be set before anything plays.
    player.setSpeed(1.5);
    EXPECT_DOUBLE_EQ(player.speed(), 1.5);
}

// The address is checked before an instance is made, so a refused play() throws and leaves
// current() null.
TEST(VideoAspect, NoLocalFileOrPseudoAddressIsOpened) {
    KorviKitPlayer player;
    for (const char* refused : {"file:///etc/passwd", "/etc/passwd", "av://lavfi:testsrc", "edl://x"}) {
        PlayRequest request;
        request.url = QString::fromUtf8(refused);
        EXPECT_THROW(player.play(request), std::runtime_error) << refused;
        EXPECT_EQ(player.current(), nullptr) << refused;
    }
    // The audio address is held to the same rule: this video address would pass the check, but the
    // local audio path alone makes play() throw.
    PlayRequest request;
    request.url = QStringLiteral("http://127.0.0.1:1/v.mp4");
    request.audioUrl = QStringLiteral("file:///etc/passwd");
    EXPECT_THROW(player.play(request), std::runtime_error);
    EXPECT_EQ(player.current(), nullptr);
}

}  // namespace
