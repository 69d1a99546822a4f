#include "widget/image_loader.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "support/loopback_server.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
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
