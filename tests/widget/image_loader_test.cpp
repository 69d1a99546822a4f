#include "widget/image_loader.h"
#include "support/loopback_server.h"
#include "support/pictures.h"
#include "support/scratch.h"
#include "widget/image_paint.h"
#include "widget/theme.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QTest>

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
