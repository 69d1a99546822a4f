// video-memory: resident memory after 40 changes of episode on the video surface, against the same after 5. Each
// episode is a new address of the sample site's video over loopback, played to its first frame, without sound.
#include "bench_support.h"
#include "platform/freed_memory.h"

#include "media/video_adapter.h"
#include "page/video/video_surface.h"
#include "sample_site.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// Turns a real event loop, as the program does, so that retired players are freed on the way.
bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!condition()) loop.exec();
    return condition();
}

// Plays the next episode until its first frame shows, and a little beyond, as a viewer who skips on would. The
// surface counts its frames anew for each address.
bool playEpisode(KorviKitPlayer& player, VideoSurface& surface, const QString& url, int episode) {
    player.play({.url = url + QStringLiteral("?episode=%1").arg(episode)});
    return waitFor([&] { return surface.framesPainted() > 10; });
}

}  // namespace

int main(int argc, char** argv) {
    FreedMemory::boundLargeBlocks();  // as the program sets it at its start
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PlayerInstance::setAudioOutput(QStringLiteral("null"));
    SampleSite site;
    site.start();
    const QString url = site.url(QStringLiteral("/media/video.mp4"));
    KorviKitPlayer player;
    VideoSurface surface(&player);
    surface.resize(1280, 720);
    surface.show();
    waitFor([&] { return surface.isVisible(); });
    double afterFive = 0;
    for (int episode = 1; episode <= 40; ++episode) {
        if (!playEpisode(player, surface, url, episode)) {
            std::fprintf(stderr, "episode %d showed no picture\n", episode);
            return 1;
        }
        if (episode == 5) afterFive = double(Bench::residentKilobytes());
    }
    waitFor([] { return false; }, 500);  // the last retired player goes
    const double afterForty = double(Bench::residentKilobytes());
    return Bench::report("video-memory", afterForty / afterFive, 1.2, afterForty, afterFive, "kB");
}
