// Casting to the real gmediarender on a link of its own: found, given an address, paused, sought, played
// to the end once, stopped; a renderer that vanishes ends the cast with its message, and one that never
// answers fails by its time-out. A scripted renderer on loopback shows the other bounds of its answers.
#include "media/cast_controller.h"
#include "media/dlna_control_point.h"
#include "support/media_renderer.h"
#include "support/network_namespace.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A renderer process and a file server beside it, both inside the namespace.
class Renderer {
public:
    explicit Renderer(const QString& folder) {
        QProcess::execute(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("testsrc=duration=12:size=160x120:rate=10"), QStringLiteral("-c:v"),
             QStringLiteral("mpeg4"), QStringLiteral("-y"), folder + QStringLiteral("/clip.mp4")});
        _files.set_mount_point("/", folder.toStdString());
        _port = _files.bind_to_any_port("10.9.0.1");
        _serving = std::thread([this] { _files.listen_after_bind(); });
    }
    ~Renderer() {
        kill();
        _files.stop();
        _serving.join();
    }
    void kill() { _process.kill(); }
    // The query's "&" must reach the renderer as text of the XML, escaped.
    QString address() const { return QStringLiteral("http://10.9.0.1:%1/clip.mp4?a=1&b=%3Cc%3E").arg(_port); }

private:
    httplib::Server _files;
    int _port = 0;
    std::thread _serving;
    MediaRenderer::Process _process;
};

// A renderer found by a cast controller, in scratch folders.
struct Stage {
    ScratchFolders scratch;
    Renderer renderer{scratch.root()};
    CastController cast;
    std::optional<DlnaRenderer> found = MediaRenderer::find(cast);
};

}  // namespace

TEST(CastController, CastsPausesSeeksCompletesOnceAndStops) {
    KORVI_IN_NETWORK_NAMESPACE(MediaRenderer::link);
    if (MediaRenderer::missing()) GTEST_SKIP() << "no gmediarender";
    Stage stage;
    auto& [scratch, renderer, cast, found] = stage;
    ASSERT_TRUE(found) << "TestTV was not found";

    QSignalSpy completed(&cast, &CastController::episodeCompleted);
    QSignalSpy ended(&cast, &CastController::castingEnded);
    runTask(cast.select(*found, renderer.address(), QStringLiteral("第1集 <&> \"'"), 0));
    ASSERT_TRUE(cast.casting());
    ASSERT_TRUE(waitUntil([&] { return cast.durationSeconds() >= 2; }, 20000)) << "no duration";
    EXPECT_EQ(cast.durationSeconds(), 12);

    runTask(cast.pause());
    EXPECT_FALSE(cast.playing());
    EXPECT_EQ(runTask(cast.controlPoint().transportState(*found)), QStringLiteral("PAUSED_PLAYBACK"));
    EXPECT_TRUE(runTask(cast.seek(99'000))) << "the renderer seeks once it knows the duration";
    EXPECT_EQ(cast.positionSeconds(), 11) << "kept within the duration";
    EXPECT_TRUE(runTask(cast.seek(4'000)));
    runTask(cast.resume());
    ASSERT_TRUE(waitUntil([&] { return cast.positionSeconds() >= 5 || completed.count(); }, 10000));
    EXPECT_LT(cast.positionSeconds(), 11);
    // Within 5 s of the end the renderer is paused and the episode is over, once.
    ASSERT_TRUE(waitUntil([&] { return completed.count() > 0; }, 15000));
    waitUntil([] { return false; }, 2500);
    EXPECT_EQ(completed.count(), 1);
    EXPECT_FALSE(cast.playing());

    runTask(cast.stop());
    EXPECT_FALSE(cast.casting());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toLongLong(), 12'000);
    EXPECT_EQ(runTask(cast.controlPoint().transportState(*found)), QStringLiteral("STOPPED"));
}

TEST(CastController, ARendererThatVanishesEndsTheCastWithItsMessage) {
    KORVI_IN_NETWORK_NAMESPACE(MediaRenderer::link);
    if (MediaRenderer::missing()) GTEST_SKIP() << "no gmediarender";
    Stage stage;
    auto& [scratch, renderer, cast, found] = stage;
    ASSERT_TRUE(found) << "TestTV was not found";
    runTask(cast.select(*found, renderer.address(), QStringLiteral("x"), 0));
    ASSERT_TRUE(waitUntil([&] { return cast.durationSeconds() >= 2; }, 20000));

    ToastSpy toasts;
    QSignalSpy ended(&cast, &CastController::castingEnded);
    renderer.kill();
    ASSERT_TRUE(waitUntil([&] { return !cast.casting(); }, 15000));
    EXPECT_EQ(ended.count(), 1);
    ASSERT_EQ(toasts.messages.size(), 1);
    EXPECT_TRUE(toasts.messages[0].startsWith(QStringLiteral("投屏已断开: "))) << toasts.messages[0].toStdString();

    // A failed start leaves no renderer selected.
    try {
        runTask(cast.select(*found, renderer.address(), QStringLiteral("x"), 0));
        ADD_FAILURE() << "cast to a renderer that is gone";
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(cast.casting());
}

namespace {

// Answers the AVTransport actions on loopback as a renderer would, but refuses Pause and lets GetTransportInfo
// trickle one byte at a time once told to.
class ScriptedRenderer {
public:
    ScriptedRenderer() {
        _server.Post("/control", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string action = request.get_header_value("SOAPACTION");
            const std::string name = action.substr(action.find('#') + 1, action.size() - action.find('#') - 2);
            if (name == "Pause") {
                response.status = 500;
                response.set_content(envelope("<s:Fault><detail><UPnPError><errorDescription>Transition not available"
                                              "</errorDescription></UPnPError></detail></s:Fault>"),
                                     "text/xml");
                return;
            }
            std::string values;
            if (name == "GetTransportInfo") values = "<CurrentTransportState>PLAYING</CurrentTransportState>";
            if (name == "GetPositionInfo")
                values = "<TrackDuration>0:10:00</TrackDuration><RelTime>0:00:01</RelTime><TrackURI></TrackURI>";
            const std::string body =
                envelope("<u:" + name + "Response xmlns:u=\"x\">" + values + "</u:" + name + "Response>");
            if (name != "GetTransportInfo" || !trickle) {
                response.set_content(body, "text/xml");
                return;
            }
            response.set_chunked_content_provider("text/xml", [body](size_t offset, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return offset < body.size() && sink.write(body.data() + offset, 1);
            });
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _serving = std::thread([this] { _server.listen_after_bind(); });
    }
    ~ScriptedRenderer() {
        _server.stop();
        _serving.join();
    }
    DlnaRenderer renderer() const {
        return {QStringLiteral("scripted"),
                QStringLiteral("Scripted"),
                QUrl(QStringLiteral("http://127.0.0.1:%1/control").arg(_port)),
                {}};
    }
    std::atomic<bool> trickle = false;

private:
    static std::string envelope(const std::string& body) {
        return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
               body + "</s:Body></s:Envelope>";
    }
    httplib::Server _server;
    int _port = 0;
    std::thread _serving;
};

}  // namespace

TEST(CastController, ARefusedPauseKeepsTheCastAndATricklingAnswerEndsIt) {
    ScriptedRenderer scripted;
    CastController cast;
    cast.controlPoint().setRequestTimeout(std::chrono::milliseconds(600));
    runTask(cast.select(scripted.renderer(), QStringLiteral("http://127.0.0.1:1/1.mp4"), QStringLiteral("1"), 0));
    ASSERT_TRUE(cast.casting());

    // An episode change pauses first; a renderer that refuses only that goes on casting the next address.
    runTask(cast.pauseBeforeChange());
    EXPECT_TRUE(cast.casting());
    runTask(cast.playAddress(QStringLiteral("http://127.0.0.1:1/2.mp4"), QStringLiteral("2")));
    EXPECT_TRUE(cast.casting());

    // An answer that never finishes arriving is cut at the request's bound, and the poll leaves casting.
    ToastSpy toasts;
    scripted.trickle = true;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return !cast.casting(); }, 10000)) << "the poll waits on the trickle for good";
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(toasts.messages.size(), 1);
    EXPECT_TRUE(toasts.messages[0].contains(QStringLiteral("秒内没有回答"))) << toasts.messages[0].toStdString();
}

// A renderer that takes the connection and never answers: the call fails by its time-out, in those words,
// not as a cancellation.
TEST(DlnaControlPoint, ARendererThatNeverAnswersTimesOut) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    DlnaControlPoint point;
    point.setRequestTimeout(std::chrono::milliseconds(100));
    DlnaRenderer renderer;
    renderer.avTransport = QUrl(QStringLiteral("http://127.0.0.1:%1/control").arg(silent.serverPort()));
    QString text;
    try {
        runTask(point.play(renderer));
    } catch (const std::runtime_error& error) {
        text = QString::fromUtf8(error.what());
    }
    EXPECT_EQ(text, QStringLiteral("设备无响应: 0.1 秒内没有回答"));
}
