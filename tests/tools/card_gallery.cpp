// Writes a picture of the work lists in every layout, light and dark, narrow and wide:
//   korvi_card_gallery DIR
// Each picture is named cards-<layout>[-shelf]-<light|dark>-<narrow|wide>.png.
#include "widget/chapter_list_view.h"
#include "widget/icons.h"
#include "widget/refreshable_list.h"
#include "widget/theme.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QStringListModel>
#include <QTcpServer>

namespace {

// Returns the picture as a data URL, so a cover made this way needs neither a file nor a server.
// The gradient runs from `color` to a shade with its brightness divided by 1.8.
QString inlinePicture(QColor color, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color.darker(180));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, u"封面"_qs);
    // The painter has to let go of the image before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"data:image/png;base64,"_qs + QString::fromLatin1(bytes.toBase64());
}

// A server that takes connections and never answers: its pictures stay loading.
QString silentAddress() {
    // Made on the first call and kept until the program ends, so the port stays the same and open
    // although works() runs several times.
    static QTcpServer* server = [] {
        auto* listening = new QTcpServer;
        listening->listen(QHostAddress::LocalHost);
        return listening;
    }();
    return u"http://127.0.0.1:%1/cover.jpg"_qs.arg(server->serverPort());
}

// Builds 21 works from seven names, so each case comes three times: long and short names, no
// cover, a malformed cover address, a wide cover and one that stays loading. Each call makes new
// items, so changing one for the chapter sheet leaves the model's items alone.
std::vector<std::shared_ptr<SearchItem>> works() {
    const QStringList names{
        u"青云山下的小镇：一个卖伞少年从雨季开始一路走到北原尽头的漫长旅程（全本精校版）"_qs,
        u"听雨手札"_qs,
        u"这是一个没有封面的作品，名字也相当长，用来看省略号是否正确"_qs,
        u"封面地址写坏了的作品"_qs,
        u"长河落霞之远行记：渡口老人与白鹭少女之间跨越三十年的约定与重逢"_qs,
        u"短"_qs,
        u"封面还在路上的作品"_qs,
    };
    // Indexed like the names. The last colour is an invalid filler that is not read, because that
    // work takes the silent address instead.
    const QColor colors[] = {QColor(0x5056A9), QColor(0x78536B), QColor(0x2E7D32), QColor(0xC62828),
                             QColor(0x00838F), QColor(0xEF6C00), QColor()};
    std::vector<std::shared_ptr<SearchItem>> list;
    for (int i = 0; i < 21; ++i) {
        auto item = std::make_shared<SearchItem>();
        // The place within the round of seven: item 9 gives 2, the work without a cover.
        const int k = i % int(names.size());
        item->name = names[k];
        item->url = u"https://a.test/%1"_qs.arg(i);
        item->siteName = k % 2 ? u"示例书屋超长的站点名字"_qs : u"示例书屋"_qs;
        item->siteType = k % 5;
        item->author = QStringList{u"林知秋"_qs, u"苏半夏"_qs};
        // One tag is empty, so the cards also meet a blank entry between filled ones.
        item->tags = QStringList{u"玄幻"_qs, u"修仙"_qs, u""_qs, u"热血"_qs};
        item->description =
            u"　　这是一段很长的简介。少年自小镇出发，一路历经坎坷，在宗门之间纵横捭阖，"
            u"最终踏上了万界之巅。\n　　本书节奏明快，爽点密集，是不可多得的佳作。"
            u"重复一遍以便超过两行：少年自小镇出发，一路历经坎坷，最终踏上了万界之巅。"_qs;
        item->durChapter = u"第一千二百三十四章 风起云涌，大战将至"_qs;
        item->updateFlag = k == 0 || k == 4;
        if (k == 2)
            item->cover = QString();
        else if (k == 3)
            item->cover = u"https://a.test/c.jpg,{Referer:broken}"_qs;
        else if (k == 6)
            item->cover = silentAddress();
        else
            item->cover = inlinePicture(colors[k], k == 4 ? QSize(320, 180) : QSize(180, 240));
        std::vector<ChapterItem> chapters;
        // Titles count from 1 but indexes from 0: index 11, set below as the current chapter, is
        // "第12章 新的一章".
        for (int c = 0; c < 300; ++c) chapters.push_back({.name = u"第%1章 新的一章"_qs.arg(c + 1)});
        item->chapters = ChapterList(std::move(chapters));
        item->durChapterIndex = 11;
        item->lastReadTime = k == 1 ? Int() : Int(1);
        list.push_back(std::move(item));
    }
    return list;
}

// Waits the full time rather than for a condition, since the silent cover never finishes loading.
// Events keep running meanwhile, so that decoding and animations go on.
void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void save(QWidget& widget, const QString& path) {
    widget.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Icons::load();
    Theme::instance().apply(app);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"/tmp/korvi-gallery"_qs;
    QDir().mkpath(folder);

    // One model serves all the card views. It is declared outside the loops, so it outlives each
    // view that points to it.
    WorkListModel model;
    model.setItems(works());
    const std::pair<const char*, DisplayType> layouts[] = {
        {"list", DisplayType::list},         {"list2", DisplayType::list2},         {"grid1", DisplayType::grid1},
        {"grid2", DisplayType::grid2},       {"grid3", DisplayType::grid3},         {"grid4", DisplayType::grid4},
        {"gridAuto", DisplayType::gridAuto}, {"gridAuto2", DisplayType::gridAuto2},
    };
    // The mode is set before the views of its round are built. One round saves 8 plain and 3 shelf
    // layouts at two widths, which is 22 pictures, and then 4 of the empty list and the chapter
    // sheet: 52 for both modes.
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        Theme::instance().setMode(mode);
        const QString scheme = mode == ThemeMode::Light ? u"light"_qs : u"dark"_qs;
        for (const bool shelf : {false, true}) {
            model.setShelf(shelf);
            for (const auto& [name, type] : layouts) {
                // The shelf is drawn in these three layouts only; the others are skipped for it.
                if (shelf && type != DisplayType::list && type != DisplayType::list2 && type != DisplayType::grid2)
                    continue;
                for (const int width : {420, 1280}) {
                    // A new view for each picture, so no scroll position or running animation
                    // carries over from the one before.
                    WorkListView view;
                    view.setModel(&model);
                    view.setDisplayType(type);
                    view.setCardOptions({.siteLabels = !shelf});
                    view.resize(width, 800);
                    view.show();
                    settle(1300);  // pictures decode, then fade in
                    // For example, grid2 on the shelf in dark mode at 1280 gives
                    // cards-grid2-shelf-dark-wide.png. A new width would need a name of its own
                    // here, as anything but 420 is called wide.
                    save(view, u"%1/cards-%2%3-%4-%5.png"_qs.arg(folder, QString::fromLatin1(name),
                                                                 shelf ? u"-shelf"_qs : QString(), scheme,
                                                                 width == 420 ? u"narrow"_qs : u"wide"_qs));
                }
            }
        }

        // The growing list's states, and the chapter sheet.
        for (const int width : {420, 1280}) {
            // Stays without rows, so the list has only its empty text to show. It is declared
            // before the list and so is destroyed after it.
            QStringListModel empty;
            auto* view = new QListView;
            view->setModel(&empty);
            RefreshableList list(view);
            list.setEmptyText(u"暂时还没有收藏内容哟~~~\n\n可以浏览发现站点添加收藏~~"_qs);
            list.resize(width, 800);
            list.show();
            settle(100);
            const QString size = width == 420 ? u"narrow"_qs : u"wide"_qs;
            save(list, u"%1/cards-empty-%2-%3.png"_qs.arg(folder, scheme, size));

            QWidget window;
            window.resize(width, 800);
            window.setAutoFillBackground(true);
            window.show();
            // The copied shared pointer keeps this work alive once the temporary list from works()
            // is gone.
            auto item = works().front();
            item->chaptersCount = 300;
            // The 151st of 300 chapters, so the sheet has chapters to show on both sides of the
            // current one.
            item->durChapterIndex = 150;
            auto sheet = Utils::showChapterBottomSheet(&window, item, {});
            // Gives the sheet time to open and lay itself out before `window` is captured.
            settle(600);
            save(window, u"%1/chapters-%2-%3.png"_qs.arg(folder, scheme, size));
        }
    }
    return 0;
}
