// video-start: from a play address to the first painted frame on the video page's surface, against what a bare
// media-library handle needs to draw its first frame of the same address. Both open the sample site's video over
// loopback, without sound.
#include "bench_support.h"

#include "media/player_library.h"
#include "media/video_adapter.h"
#include "page/video/video_surface.h"
#include "sample_site.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <vector>

namespace {

bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// A handle with nothing but the frame renderer, drawing as soon as a frame is due.
double bareFirstFrame(const QByteArray& url, QSize size) {
    const KorviPlayerApi& api = PlayerLibrary::api();
    const char* names[] = {"vo", "ao", "config", "terminal"};
    const char* values[] = {"libmpv", "null", "no", "no"};
    char error[256] = {};
    QElapsedTimer timer;
    timer.start();
    KorviPlayer* player = api.create(names, values, 4, error, sizeof error);
    if (!player) return -1;
    const char* command[] = {"loadfile", url.constData(), nullptr};
    api.command(player, command);
    QImage frame(size, QImage::Format_RGB32);
    while (api.render(player, frame.width(), frame.height(), size_t(frame.bytesPerLine()), frame.bits(), 0) <= 0) {
        while (api.next_event(player)->kind != KORVI_PLAYER_EVENT_NONE) {
        }
        if (timer.elapsed() > 20000) break;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    api.destroy(player);
    return ms;
}

double pageFirstFrame(const QString& url, QSize size) {
    KorviKitPlayer player;
    VideoSurface surface(&player);
    surface.resize(size);
    surface.show();
    waitFor([&] { return surface.isVisible(); });
    QElapsedTimer timer;
    timer.start();
    player.play({.url = url});
    waitFor([&] { return surface.framesPainted() > 0; });
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PlayerInstance::setAudioOutput(QStringLiteral("null"));
    SampleSite site;
    site.start();
    const QString url = site.url(QStringLiteral("/media/video.mp4"));
    const QSize size(640, 360);
    pageFirstFrame(url, size);  // the module and the decoders loaded once, for both
    std::vector<double> bare, page;
    for (int i = 0; i < 7; ++i) {
        bare.push_back(bareFirstFrame(url.toUtf8(), size));
        page.push_back(pageFirstFrame(url, size));
    }
    std::sort(bare.begin(), bare.end());
    std::sort(page.begin(), page.end());
    const double baseline = bare[bare.size() / 2];
    const double measured = page[page.size() / 2];
    return Bench::report("video-start", measured / baseline, 1.5, measured, baseline);
}
