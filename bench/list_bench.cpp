// Scrolling a list of 10,000 work cards costs per frame what 50 cards cost: the paint of the visible rows only.
#include "bench_support.h"
#include "widget/icons.h"
#include "widget/theme.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>

namespace {

// The picture is embedded as a data address, so no network time gets into the frames. Hues are 45
// degrees apart, so covers 0 to 7 run from 0 to 315 without a repeat.
QString cover(int i) {
    QImage image(180, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 45 % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"data:image/png;base64,"_qs + QString::fromLatin1(bytes.toBase64());
}

// Eight covers are shared by all works in turn, so work 9 has cover 1. The long list thus has no
// more different pictures than the short one, and only the number of rows sets them apart.
std::vector<std::shared_ptr<SearchItem>> works(int count) {
    QStringList covers;
    for (int i = 0; i < 8; ++i) covers << cover(i);
    std::vector<std::shared_ptr<SearchItem>> list;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<SearchItem>();
        item->name = u"青云山下的小镇：一个卖伞少年一路走到北原尽头 第%1部"_qs.arg(i);
        item->url = u"https://a.test/%1"_qs.arg(i);
        item->siteName = u"示例书屋"_qs;
        item->author = QStringList{u"林知秋"_qs};
        item->tags = QStringList{u"玄幻"_qs, u"修仙"_qs};
        item->description = u"少年自小镇出发，一路历经坎坷，在宗门之间纵横捭阖，最终踏上了万界之巅。"_qs.repeated(3);
        item->durChapter = u"第一千二百三十四章 风起云涌"_qs;
        item->updateFlag = i % 7 == 0;
        item->cover = covers[i % covers.size()];
        list.push_back(std::move(item));
    }
    return list;
}

// A list with its own model, view and target image. The model is declared before the view that
// uses it, so it is destroyed after it.
struct Scroller {
    WorkListModel model;
    WorkListView view;
    QImage frame{420, 800, QImage::Format_ARGB32_Premultiplied};
    int position = 0;

    explicit Scroller(int count) {
        model.setItems(works(count));
        view.setModel(&model);
        view.setDisplayType(DisplayType::list);
        view.setCardOptions({.siteLabels = true});
        view.resize(420, 800);
        view.show();
    }
    // One frame of scrolling: move on by a step and paint what is visible.
    void step() {
        QScrollBar* bar = view.verticalScrollBar();
        // Moves on by 37 and starts again near the top once the end is passed: with a maximum of
        // 5,000, 4,990 becomes 27. The lower bound of 1 avoids a modulo by zero when there is
        // nothing to scroll.
        position = (position + 37) % std::max(1, bar->maximum());
        bar->setValue(position);
        QPainter painter(&frame);
        // render() paints at once, whereas update() would only schedule a repaint; this way the
        // painting falls inside the timed call.
        view.viewport()->render(&painter);
    }
};

// Handles events for about `ms` milliseconds, so that layout, decoding and animations can go on
// between the steps.
void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Icons::load();
    Theme::instance().apply(app);

    // Both lists exist throughout the run, so whatever the process carries along weighs on both
    // timings alike.
    Scroller few(50), many(10000);
    settle(300);
    for (int i = 0; i < 100; ++i) {  // the covers decode and fade in before anything is timed
        few.step();
        many.step();
    }
    settle(1500);

    std::vector<double> fewTimes, manyTimes;
    // The two lists take turns, so a slow spell of the machine hits both and not just one. Each
    // round gives the median of 200 frames, and the middle one of the five rounds counts, at index
    // 2 after sorting.
    for (int round = 0; round < 5; ++round) {
        fewTimes.push_back(Bench::medianMs(200, [&] { few.step(); }));
        manyTimes.push_back(Bench::medianMs(200, [&] { many.step(); }));
    }
    std::sort(fewTimes.begin(), fewTimes.end());
    std::sort(manyTimes.begin(), manyTimes.end());
    const double baseline = fewTimes[fewTimes.size() / 2], measured = manyTimes[manyTimes.size() / 2];
    // A frame of the long list may cost up to one and a half times one of the short list. A cost
    // that grew with the number of rows would far exceed that, as there are 200 times as many.
    return Bench::report("list-paint", measured / baseline, 1.5, measured, baseline);
}
