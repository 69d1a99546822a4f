// The player adapter with the real media library against loopback servers: frames, seeking, speed, request
// headers, the stored proxy, the separate audio track, HLS (also from the local text server), and the failures of an
// address that is gone or holds no media.
#include "api/analyzer_http_server.h"
#include "media/mpv_audio_player.h"
#include "media/video_adapter.h"
#include "sample_site.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QThread>
#include <mutex>

namespace {

class PlayerTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite creates a player, so that the tests need no
    // sound device.
    static void SetUpTestSuite() { PlayerInstance::setAudioOutput(QStringLiteral("null")); }

    // The samples are fetched from the site once and served again by a second server that keeps a
    // record of its requests. A failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override {
        site.start();
        httplib::Client client("127.0.0.1", site.port());
        auto video = client.Get("/media/video.mp4");
        ASSERT_TRUE(video && video->status == 200);
        auto audio = client.Get("/media/audio.mp3");
        ASSERT_TRUE(audio && audio->status == 200);
        videoBytes = video->body;
        audioBytes = audio->body;
        // Serves the sample media and notes what each request carried.
        auto serve = [this](const std::string& bytes, const char* type) {
            // bytes is held by reference, so serve() must be given something that outlives this
            // call, as the two members do; a temporary string would dangle.
            return [this, &bytes, type](const httplib::Request& request, httplib::Response& response) {
                {
                    // The server answers on its own threads, while the test reads the list on its
                    // thread.
                    const std::lock_guard lock(seenLock);
                    // get_header_value gives an empty string for a header that is absent as well
                    // as for an empty one, hence the separate has_header flag.
                    seen.push_back({request.path, request.get_header_value("User-Agent"),
                                    request.get_header_value("Referer"), request.get_header_value("X-Token"),
                                    request.has_header("Referer")});
                }
                response.set_content(bytes, type);
            };
        };
        server.routes().Get("/v.mp4", serve(videoBytes, "video/mp4"));
        server.routes().Get("/a.mp3", serve(audioBytes, "audio/mpeg"));
        server.start();
    }

    struct Seen {
        std::string path, userAgent, referer, token;
        bool hasReferer = false;  // an empty one counts: strict servers refuse it
    };
    // Returns a copy taken under the lock, so a test can walk through it while the server still
    // adds requests.
    std::vector<Seen> requests() {
        const std::lock_guard lock(seenLock);
        return seen;
    }

    // Looks at one pixel in seven each way, 46 x 26 = 1196 of them in a 320 x 180 frame. A gray
    // value above 40 counts as picture, so the frame must start black and a very dark picture does
    // not count.
    static bool hasPicture(const QImage& frame) {
        for (int y = 0; y < frame.height(); y += 7)
            for (int x = 0; x < frame.width(); x += 7)
                if (qGray(frame.pixel(x, y)) > 40) return true;
        return false;
    }

    // Draws frames until one with a picture came; the frame drawn.
    QImage firstPicture(PlayerInstance* instance) {
        QImage frame(320, 180, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, which hasPicture could take for a picture.
        frame.fill(Qt::black);
        // The result is dropped on purpose: after a timeout the frame goes back as it is, and the
        // caller's own hasPicture check fails.
        waitUntil([&] { return instance->render(frame) && hasPicture(frame); }, 15000);
        return frame;
    }

    SampleSite site;
    LoopbackServer server;
    std::string videoBytes, audioBytes;
    std::mutex seenLock;
    std::vector<Seen> seen;
};

TEST_F(PlayerTest, PlaysFramesSeeksAndChangesSpeed) {
    KorviKitPlayer player;
    std::vector<VideoPlayerState> states;
    // Keeps the states in the order they came, so that later checks can ask for the last one as
    // well as for one that came at some point.
    QObject::connect(&player, &KorviKitPlayer::stateChanged, [&](VideoPlayerState state) { states.push_back(state); });
    player.play({.url = site.url(QStringLiteral("/media/video.mp4")), .speed = 1.0});
    ASSERT_TRUE(waitUntil([&] { return player.getIsPlaying(); }, 15000));
    EXPECT_TRUE(hasPicture(firstPicture(player.current())));
    // Lengths and positions are in milliseconds: the sample lasts 20 seconds, give or take 200 ms.
    EXPECT_NEAR(double(player.getMaxLength()), 20000.0, 200.0);
    EXPECT_NEAR(player.getAspectRatio(), 16.0 / 9.0, 0.01);
    // The width of the video itself, not of the 320-pixel frame that firstPicture drew into.
    EXPECT_EQ(player.current()->videoWidth(), 640);
    EXPECT_NE(std::find(states.begin(), states.end(), VideoPlayerState::videoparam), states.end());

    player.seek(12000);
    ASSERT_TRUE(waitUntil([&] { return player.getPosition() >= 12000; }, 10000));
    player.setSpeed(2.0);
    // Measured from here, since the seek may have gone past 12000. At double speed 1500 ms of
    // media take about 750 ms, well within the limit.
    const std::int64_t from = player.getPosition();
    waitUntil([&] { return player.getPosition() >= from + 1500; }, 5000);
    EXPECT_GE(player.getPosition(), from + 1500);

    player.pause();
    // Checked without waiting: pause() must have changed the flag and reported the state by the
    // time it returns.
    EXPECT_FALSE(player.getIsPlaying());
    EXPECT_EQ(states.back(), VideoPlayerState::paused);
    player.replay();
    ASSERT_TRUE(waitUntil([&] { return player.getIsPlaying(); }, 5000));

    // To the end: the instance says so once.
    player.seek(19500);
    // The empty check guards back(). completed must be the last state, so a state reported after
    // it would keep this waiting.
    ASSERT_TRUE(waitUntil([&] { return !states.empty() && states.back() == VideoPlayerState::completed; }, 10000));
}

TEST_F(PlayerTest, StartsAtTheSavedPositionAndKeepsTheChosenRatio) {
    KorviKitPlayer player;
    // Chosen before there is an instance; play() must not reset it.
    player.aspectRatio = VideoAspectRatio::full;
    player.play({.url = site.url(QStringLiteral("/media/hls/index.m3u8")), .startMs = 9000});
    ASSERT_TRUE(waitUntil([&] { return player.getIsPlaying(); }, 15000));
    // One second of slack below the 9000 asked for, while a start from the beginning would still
    // fail.
    EXPECT_GE(player.getPosition(), 8000);
    // 0.0 is the ratio of the full mode and stands for no ratio to keep, not for a measured one.
    EXPECT_DOUBLE_EQ(player.getCurrentAspectRatio(), 0.0);
    QImage frame(200, 200, QImage::Format_RGB32);
    frame.fill(Qt::black);
    // Stretched: the top rows of a square frame, which a kept ratio would leave black, show the picture.
    const auto topRowShows = [&frame] {
        // With 16:9 kept, a 200 x 200 frame holds a picture about 112 rows high, with black bars
        // of about 43 rows above and below. Row 8 lies well inside the upper bar.
        for (int x = 0; x < frame.width(); ++x)
            if (qGray(frame.pixel(x, 8)) > 40) return true;
        return false;
    };
    waitUntil([&] { return player.current()->render(frame) && topRowShows(); }, 10000);
    EXPECT_TRUE(topRowShows()) << "the picture does not fill the frame";
}

// The token holds a comma and a semicolon because header lists are often joined with such
// separators; the value must arrive whole, not split in two.
TEST_F(PlayerTest, SendsTheSitesHeadersAndOpensTheSeparateAudioTrack) {
    KorviKitPlayer player;
    player.play({.url = server.url(QStringLiteral("/v.mp4")),
                 .headers = {{QStringLiteral("User-Agent"), QStringLiteral("KorviTest/1")},
                             {QStringLiteral("Referer"), QStringLiteral("https://site.example/")},
                             {QStringLiteral("X-Token"), QStringLiteral("a,b;c")}},
                 .audioUrl = server.url(QStringLiteral("/a.mp3"))});
    ASSERT_TRUE(waitUntil([&] { return player.getIsPlaying(); }, 15000));
    bool video = false, audio = false;
    // Each request is checked, not just the first, because a player may ask for the same address
    // several times. The headers must go with the audio track as well as with the video.
    for (const Seen& request : requests()) {
        EXPECT_EQ(request.userAgent, "KorviTest/1") << request.path;
        EXPECT_EQ(request.referer, "https://site.example/") << request.path;
        EXPECT_EQ(request.token, "a,b;c") << request.path;
        video = video || request.path == "/v.mp4";
        audio = audio || request.path == "/a.mp3";
    }
    EXPECT_TRUE(video);
    EXPECT_TRUE(audio) << "the audio track was never asked for";
}

// The .invalid domain never resolves, so playback can only start if the request went to the proxy,
// which answers any path with the sample video.
TEST_F(PlayerTest, GoesThroughTheStoredHttpProxy) {
    LoopbackServer proxy;
    std::mutex lock;
    std::vector<std::string> asked;
    proxy.routes().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        {
            const std::lock_guard guard(lock);
            // target is the request line's address as sent. A client that talks to a proxy puts
            // the whole address there, which is what shows the original host.
            asked.push_back(request.target);
        }
        response.set_content(videoBytes, "video/mp4");
    });
    proxy.start();
    KorviKitPlayer player;
    // The address is one that only the proxy knows.
    player.play({.url = QStringLiteral("http://video.invalid/v.mp4"),
                 .proxy = QStringLiteral("127.0.0.1:%1").arg(proxy.port())});
    ASSERT_TRUE(waitUntil([&] { return player.getIsPlaying(); }, 15000));
    const std::lock_guard guard(lock);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "http://video.invalid:80/v.mp4");
}

TEST_F(PlayerTest, PlaysAPlaylistThatTheLocalTextServerServes) {
    httplib::Client client("127.0.0.1", site.port());
    auto playlist = client.Get("/media/hls/index.m3u8");
    ASSERT_TRUE(playlist && playlist->status == 200);
    // The segments by their whole address, as a rule's script would write them.
    QStringList lines;
    // Relative segment names would be resolved against the text server, which has only the
    // playlist. Lines that do not end in .ts, such as the tags, are passed on unchanged.
    for (const QString& line : QString::fromStdString(playlist->body).split(u'\n'))
        lines << (line.endsWith(QStringLiteral(".ts")) ? site.url(QStringLiteral("/media/hls/") + line) : line);
    // The server has to be running before add() is asked for an address that the player can open.
    runTask(AnalyzerHttpServer::instance().start());
    const std::optional<QString> address =
        AnalyzerHttpServer::instance().add(lines.join(u'\n'), QStringLiteral("m3u8"));
    ASSERT_TRUE(address);
    KorviKitPlayer player;
    player.play({.url = *address});
    ASSERT_TRUE(waitUntil([&] { return player.getIsPlaying(); }, 15000));
    EXPECT_TRUE(hasPicture(firstPicture(player.current())));
    AnalyzerHttpServer::instance().stop();
}

// A missing file and a refused connection share one text, while an address that answers with
// something other than media has another. Each case has its own player, so no failure can carry
// over.
TEST_F(PlayerTest, AnAddressThatIsGoneAndAFileThatIsNoMediaFailWithTheirReason) {
    const std::vector<std::pair<QString, QString>> cases = {
        {site.url(QStringLiteral("/media/gone.mp4")), QStringLiteral("播放失败: 无法打开地址")},
        {site.url(QStringLiteral("/broken/not-media.mp4")), QStringLiteral("播放失败: 无法识别的媒体格式")},
        {QStringLiteral("http://127.0.0.1:1/refused.mp4"), QStringLiteral("播放失败: 无法打开地址")},
    };
    for (const auto& [url, text] : cases) {
        KorviKitPlayer player;
        // Optional, so that a failure reported with an empty text would still end the wait and
        // then fail the comparison.
        std::optional<QString> failure;
        QObject::connect(&player, &KorviKitPlayer::errorOccurred, [&](const QString& said) { failure = said; });
        player.play({.url = url});
        ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }, 20000)) << url.toStdString();
        EXPECT_EQ(*failure, text) << url.toStdString();
        EXPECT_FALSE(player.getIsPlaying());
    }
}

TEST_F(PlayerTest, ANewAddressPlaysOnTheSameInstanceWithNothingOfTheOneBefore) {
    KorviKitPlayer player;
    std::vector<QString> failures;
    QObject::connect(&player, &KorviKitPlayer::errorOccurred, [&](const QString& text) { failures.push_back(text); });

    // An address that failed while nobody read the instance's reports: its failure stays its own.
    player.play({.url = site.url(QStringLiteral("/media/gone.mp4"))});
    PlayerInstance* instance = player.current();
    // msleep blocks this thread without running its event loop, so the failure of gone.mp4 is
    // still undelivered when the next address is played.
    QThread::msleep(1500);
    player.play({.url = server.url(QStringLiteral("/v.mp4")),
                 .headers = {{QStringLiteral("User-Agent"), QStringLiteral("KorviTest/1")},
                             {QStringLiteral("Referer"), QStringLiteral("https://site.example/")}},
                 .startMs = 12000});
    EXPECT_EQ(player.current(), instance);
    ASSERT_TRUE(waitUntil([&] { return player.getIsPlaying(); }, 15000));
    EXPECT_GE(player.getPosition(), 11000);
    // GoogleTest evaluates the message only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.front().toStdString();

    // The next address starts at its own start, with none of the headers of the one before.
    const size_t asked = requests().size();
    std::int64_t highest = 0;
    const auto watch = QObject::connect(&player, &KorviKitPlayer::progressChanged,
                                        [&] { highest = std::max(highest, player.getPosition()); });
    player.play({.url = server.url(QStringLiteral("/v.mp4"))});
    // Holds at once, before anything has loaded: play() itself has to forget the position of over
    // 11000 left by the address before.
    EXPECT_EQ(player.getPosition(), 0);
    EXPECT_EQ(player.current(), instance);
    ASSERT_TRUE(waitUntil([&] { return player.getIsPlaying() && player.getPosition() > 0; }, 15000));
    // A leftover report would be 11000 or more, while the new address has only just started, so
    // 8000 tells the two apart.
    EXPECT_LT(highest, 8000) << "a position of the address before was reported";
    QObject::disconnect(watch);
    const std::vector<Seen> seen = requests();
    // Without a new request the loop below would check nothing and pass.
    ASSERT_GT(seen.size(), asked);
    for (size_t i = asked; i < seen.size(); ++i) {
        // Only the old value is ruled out, as the player may send a user agent of its own. Referer
        // must be missing altogether, even as an empty header.
        EXPECT_NE(seen[i].userAgent, "KorviTest/1");
        EXPECT_FALSE(seen[i].hasReferer) << "Referer: " << seen[i].referer;
    }

    // Stopped, the instance reports nothing more.
    int reports = 0;
    QObject::connect(&player, &KorviKitPlayer::progressChanged, [&] { ++reports; });
    QObject::connect(&player, &KorviKitPlayer::stateChanged, [&] { ++reports; });
    player.disposeCurrent();
    EXPECT_EQ(player.current(), nullptr);
    // Lets waiting events arrive first, so that a late report would be counted.
    settleEvents();
    EXPECT_EQ(reports, 0);
}

TEST_F(PlayerTest, TheAudioPlayerKeepsOneInstanceForItsChaptersAndFreesItWhenStopped) {
    MpvAudioPlayer player;
    // Counts the instances by QObject parentage: one that is replaced but not yet deleted would
    // still be found.
    const auto instances = [&player] { return player.findChildren<PlayerInstance*>().size(); };
    runTask(player.open(server.url(QStringLiteral("/a.mp3")), {}));
    player.seek(4000);
    ASSERT_TRUE(waitUntil([&] { return player.position() >= 4000; }, 10000));
    runTask(player.open(server.url(QStringLiteral("/a.mp3")), {}));
    // The position was at least 4000 just before, so open() must have reset it by the time its
    // task ends.
    EXPECT_LT(player.position(), 4000) << "the next chapter starts at its own start";
    EXPECT_EQ(instances(), 1);
    player.stop();
    // Gives a deletion that was put off to the event loop the time to happen before the count.
    settleEvents();
    EXPECT_EQ(instances(), 0);
    EXPECT_FALSE(player.playing());
}

// The list holds a single address and no segment tags. A length of 20 seconds shows that the
// player went on to the entry itself.
TEST_F(PlayerTest, APlainPlaylistPlaysItsFirstEntry) {
    const std::string list = "#EXTM3U\n" + server.url(QStringLiteral("/v.mp4")).toStdString() + "\n";
    server.routes().Get("/list.m3u", [list](const httplib::Request&, httplib::Response& response) {
        response.set_content(list, "audio/x-mpegurl");
    });
    KorviKitPlayer player;
    player.play({.url = server.url(QStringLiteral("/list.m3u"))});
    ASSERT_TRUE(waitUntil([&] { return player.getIsPlaying(); }, 15000));
    EXPECT_NEAR(double(player.getMaxLength()), 20000.0, 200.0);
}

TEST_F(PlayerTest, DisposingMidLoadIsClean) {
    // Slow answers keep the first load unfinished when the second play() and dispose() arrive.
    site.setDelayMs(300);
    KorviKitPlayer player;
    int changes = 0;
    QObject::connect(&player, &KorviKitPlayer::instanceChanged, [&] { ++changes; });
    player.play({.url = site.url(QStringLiteral("/media/video.mp4"))});
    player.play({.url = site.url(QStringLiteral("/media/video.mp4"))});
    player.dispose();
    EXPECT_EQ(player.current(), nullptr);
    EXPECT_TRUE(player.isDisposed());
    // dispose() is final: a later play() throws instead of opening a new instance.
    EXPECT_THROW(player.play({.url = site.url(QStringLiteral("/media/video.mp4"))}), std::runtime_error);
    settleEvents();
    // Counts signals rather than objects, since a second play() can keep the same instance
    // pointer.
    EXPECT_EQ(changes, 4);  // two opened, two closed
}

}  // namespace
