#include "widget/image_loader.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "support/loopback_server.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "widget/image_paint.h"
#include "widget/theme.h"

#include "http/image_decode.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QTest>
#include <atomic>

namespace {

ImageState settled(const QString& address, const ImageOptions& options) {
    ImageState state = ImageLoader::instance().cover(address, options);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (state = ImageLoader::instance().cover(address, options)).status != ImageState::Status::Loading; },
        10000));
    return state;
}

}  // namespace

TEST(ImageLoader, EveryKindOfAddressSettles) {
    ScratchFolders folders;
    LoopbackServer server;
    const QByteArray png = pngBytes({30, 20}, Qt::blue);
    server.routes().Get("/cover.png", [&png](const httplib::Request&, httplib::Response& response) {
        response.set_content(png.toStdString(), "image/png");
    });
    server.routes().Get("/missing.png",
                        [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    server.start();

    using Status = ImageState::Status;
    const struct {
        QString address;
        Status status;
    } cases[] = {
        {u"data:image/png;base64,"_qs + QString::fromLatin1(png.toBase64()), Status::Ready},
        {u"data:image/png;base64,@@@@"_qs, Status::Empty},      // does not decode as Base64
        {u"data:image/png;base64,aGVsbG8="_qs, Status::Empty},  // decodes, but is no picture
        {server.url(u"/cover.png"_qs), Status::Ready},
        {server.url(u"/cover.png,{\"Referer\":\"x\"}@@h2"_qs), Status::Ready},
        {server.url(u"/cover.png,{Referer:x}"_qs), Status::Failed},  // malformed headers: the error picture
        {server.url(u"/missing.png"_qs), Status::Failed},
    };
    const ImageOptions options{.size = QSize(12, 8), .fit = ImageFit::Contain};
    for (const auto& c : cases) {
        const ImageState state = settled(c.address, options);
        EXPECT_EQ(int(state.status), int(c.status)) << c.address.left(60).toStdString();
        if (c.status == Status::Ready) {
            EXPECT_EQ(state.image.size(), QSize(12, 8));  // decoded at the size shown
            EXPECT_GT(state.readyAtMs, 0);                // and so it fades in
        }
    }
    // Asked again, the picture comes from memory at once.
    EXPECT_EQ(int(ImageLoader::instance().cover(cases[3].address, options).status), int(Status::Ready));
}

// A local book's pictures are kept once in the store, and its chapters show them by their record.
TEST(ImageLoader, LocalBookPicturesComeFromTheStore) {
    ScratchFolders folders;
    runTask(DataBaseUtils::init());
    const QString book = u"/books/图.epub"_qs;
    const QString address = u"data:image/png;base64,"_qs + QString::fromLatin1(pngBytes({30, 20}, Qt::red).toBase64());
    runTask(CacheDataItemManage::update({CacheDataItemManage::localBook, book, 0,
                                         CacheDataItemManage::localPictureIndex(0), u"[\""_qs + address + u"\"]"_qs}));
    using Status = ImageState::Status;
    const struct {
        QString address;
        Status status;
    } cases[] = {
        {CacheDataItemManage::localPictureAddress(book, 0), Status::Ready},
        {CacheDataItemManage::localPictureAddress(book, 1), Status::Failed},  // not kept: the error picture
        {u"data:image/png;base64,"_qs, Status::Empty},                        // the placeholder of a book
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(settled(c.address, {.size = QSize(12, 8)}).status), int(c.status)) << c.address.toStdString();
    DataBaseUtils::setDatabase(nullptr);
}

// A long strip, larger decoded at its width than all the pictures the loader keeps, beside a page and a
// picture that fails: all three settle once, and asking for them again loads nothing.
TEST(ImageLoader, ALongStripCrowdsOutNeitherItsNeighboursNorTheirFailures) {
    ScratchFolders folders;
    LoopbackServer server;
    const QByteArray strip = pngBytes({720, 40000}, Qt::green);
    const QByteArray page = pngBytes({800, 1200}, Qt::blue);
    std::atomic<int> fetches = 0;
    server.routes().Get("/strip.png", [&](const httplib::Request&, httplib::Response& response) {
        ++fetches;
        response.set_content(strip.toStdString(), "image/png");
    });
    server.routes().Get("/page.png", [&](const httplib::Request&, httplib::Response& response) {
        ++fetches;
        response.set_content(page.toStdString(), "image/png");
    });
    server.routes().Get("/gone.png", [&](const httplib::Request&, httplib::Response& response) {
        ++fetches;
        response.status = 500;
    });
    server.start();
    const struct {
        QString address;
        QSize size;
        ImageState::Status status;
    } cases[] = {
        {server.url(u"/strip.png"_qs), {720, 40000}, ImageState::Status::Ready},
        {server.url(u"/page.png"_qs), {800, 1200}, ImageState::Status::Ready},
        {server.url(u"/gone.png"_qs), {800, 1200}, ImageState::Status::Failed},
    };
    for (const auto& c : cases) EXPECT_EQ(int(settled(c.address, {.size = c.size}).status), int(c.status));
    const ImageState shown = ImageLoader::instance().cover(cases[0].address, {.size = cases[0].size});
    EXPECT_LE(qint64(shown.image.width()) * shown.image.height(), ImageDecode::maxDecodedPixels);
    EXPECT_NEAR(double(shown.image.height()) / shown.image.width(), 40000.0 / 720, 0.5);  // scaled, not cut
    const int fetched = fetches;
    for (int round = 0; round < 3; ++round)
        for (const auto& c : cases)
            EXPECT_EQ(int(ImageLoader::instance().cover(c.address, {.size = c.size}).status), int(c.status))
                << c.address.toStdString();
    EXPECT_EQ(fetches, fetched);
}

// The picture of a work without a cover takes the theme's colours: light on the light theme, dark on the dark.
TEST(ImagePaint, TheNoCoverPictureFollowsTheTheme) {
    const auto lightness = [](ThemeMode mode) {
        Theme::instance().setMode(mode);
        QImage image(80, 110, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ImagePaint::paintNoCover(painter, QRectF(0, 0, 80, 110), CoverLook{});
        painter.end();
        return image.pixelColor(8, 8).lightness();
    };
    const int light = lightness(ThemeMode::Light);
    const int dark = lightness(ThemeMode::Dark);
    Theme::instance().setMode(ThemeMode::Light);
    EXPECT_GT(light, 180);
    EXPECT_LT(dark, 90);
}
