// comic-memory: resident memory of the comic reader after scrolling through 500 pages, against the same
// after 50. Pages come from a loopback server, each its own 800 × 1200 PNG.
#include "bench_support.h"
#include "platform/freed_memory.h"

#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "page/manga/manga_page_model.h"
#include "page/manga/manga_view.h"
#include "platform/data_protection.h"
#include "support/run_task.h"
#include "support/scratch.h"

#include <httplib.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>
#include <nlohmann/json.hpp>
#include <thread>

namespace {

// 55 chapters of 10 pages make 550 pictures, so picture 500 still has 50 below it and can be
// scrolled to the top of the view.
constexpr int chapters = 55;
constexpr int pagesPerChapter = 10;

// The page number sets the background hue, the height of the boxes and the printed text, so
// neighbouring pages differ. Page 10 has hue 370 % 360 = 10; on page 3 the first box starts at 40
// + 3 * 150 = 490. It is called from the server's threads, so it works on local objects only.
std::string pagePng(int page) {
    QImage image(800, 1200, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(page * 37 % 360, 60, 240));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 8));
    for (int i = 0; i < 6; ++i) painter.drawRect(40 + i * 20, 40 + (page + i) % 7 * 150, 700 - i * 40, 120);
    painter.drawText(QRect(0, 1100, 800, 80), Qt::AlignCenter, QString::number(page));
    // The painter has to finish before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Runs the event loop for about `ms` milliseconds, so that timers, replies and repaints that are
// due get handled, which a plain sleep would hold up.
void turn(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Turns the wheel until picture `index` is at the top and shown, as a reader scrolling on would.
bool scrollTo(MangaView& view, int index) {
    // The 20 seconds are for the whole way to `index`, not for each picture. When they run out the
    // view stays where it got to, and main() prints that position.
    QElapsedTimer timer;
    timer.start();
    // Reaching the index isn't enough: the picture at the top must be ready too, or memory would
    // be read before it is loaded.
    while (view.topIndex() < index || !view.pictureReady(view.topIndex())) {
        if (timer.elapsed() > 20000) return false;
        // The wheel turns only when the top picture is ready; otherwise the loop just handles
        // events until it is. That way scrolling waits for loading instead of running past
        // pictures that never took up memory.
        if (view.topIndex() < index && view.pictureReady(view.topIndex())) {
            const QPoint at = view.rect().center();
            // An angle of -120 is one notch of an ordinary wheel, turned towards the reader, which
            // scrolls down.
            QWheelEvent wheel(at, view.mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(&view, &wheel);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    FreedMemory::boundLargeBlocks();  // as the program sets it at its start
    // Qt picks its platform plugin while QApplication is constructed, so this must come before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScratchFolders folders;
    DataProtection::setKeyringEnabled(false);
    runTask(DataBaseUtils::init());

    httplib::Server server;
    server.Get(R"(/p/(\d+)\.png)", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(pagePng(std::stoi(request.matches[1])), "image/png");
    });
    // Binding comes before the thread starts, because the system chooses the port and the
    // addresses below are built from it.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // The chapters' page lists are in the content cache, so that no rule is needed.
    auto work = std::make_shared<SearchItem>(SearchItem::create({.siteName = QStringLiteral("测速漫画"),
                                                                 .siteId = QStringLiteral("bench-comic"),
                                                                 .name = QStringLiteral("五百页"),
                                                                 .url = base + QStringLiteral("/c"),
                                                                 .siteType = 0}));
    auto& list = work->mutableChapters();
    for (int c = 0; c < chapters; ++c) {
        ChapterItem chapter;
        chapter.name = QStringLiteral("第%1话").arg(c + 1);
        chapter.url = base + QStringLiteral("/c/%1").arg(c);
        list.push_back(std::move(chapter));
        // Pages are numbered straight through the chapters: page 3 of chapter 12 is 12 * 10 + 3 =
        // 123. The number drawn on a picture is therefore its position in the whole work, counted
        // from 0.
        Json pages = Json::array();
        for (int p = 0; p < pagesPerChapter; ++p)
            pages.push_back(QStringLiteral("%1/p/%2.png").arg(base).arg(c * pagesPerChapter + p).toStdString());
        // The entry carries the work's siteId and url and the chapter's index. These must agree
        // with the work handed to the model, or the cached page list belongs to some other
        // chapter.
        CacheDataItem cached;
        cached.siteId = *work->siteId;
        cached.searchUrl = *work->url;
        cached.chapterIndex = c;
        cached.time = QDateTime::currentMSecsSinceEpoch();
        cached.content = QString::fromStdString(pages.dump());
        runTask(CacheDataItemManage::update(std::move(cached)));
    }
    work->chaptersCount = chapters;
    work->durChapterIndex = 0;

    SiteRule rule;
    rule.siteId = work->siteId;
    // Stays 1 unless both scrolls succeed, so getting stuck counts as a failure.
    int code = 1;
    {
        // The inner block destroys the view first and then the model it points to, both while the
        // server and the database are still there.
        MangaPageModel model(rule, work);
        MangaView view(&model);
        view.resize(1280, 800);
        view.show();
        runTask(model.start());
        if (scrollTo(view, 50)) {
            // Half a second of events lets loading and painting that are still under way settle
            // before memory is read; the second reading waits just as long.
            turn(500);
            const double after50 = double(Bench::residentKilobytes());
            if (scrollTo(view, 500)) {
                turn(500);
                const double after500 = double(Bench::residentKilobytes());
                code = Bench::report("comic-memory", after500 / after50, 1.5, after500 / 1024, after50 / 1024, "MiB");
            } else {
                std::fprintf(stderr, "comic-memory: stuck at picture %d of 500\n", view.topIndex());
            }
        } else {
            std::fprintf(stderr, "comic-memory: stuck at picture %d of 50\n", view.topIndex());
        }
    }
    // stop() makes listen_after_bind() return, without which join() would wait forever. The join
    // can't be left out either: destroying a thread that is still joinable ends the program.
    server.stop();
    serving.join();
    DataBaseUtils::setDatabase(nullptr);
    return code;
}
