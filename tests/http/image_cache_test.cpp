/*
 * Runs the image cache against a loopback HTTP server and checks what it downloads, stores,
 * refreshes, decodes and drops. The fixture joins scratch folders, the server and a clock that
 * moves only when a test advances it, so freshness and expiry need no waiting. A test asks a cache
 * manager for a picture and then compares the returned image, the store's entry and file, and the
 * server's hit count, which tells whether the network was used. Server threads write the counts
 * and headers while the test reads them, so both sides take the server's mutex.
 */
#include "http/image_cache.h"
#include "companion/rust_lib.h"
#include "http/decrypt_dispatcher.h"
#include "http/http_settings.h"
#include "http/image_decode.h"
#include "http/image_store.h"
#include "loopback.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "utils/clock.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <QFile>
#include <QtEndian>
#include <mutex>

namespace {

// Builds one PNG chunk as length, type, data and checksum. The length counts the data alone while
// the CRC covers type and data, so a 13-byte header becomes 4 + 4 + 13 + 4 = 25 bytes.
QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(data.size()), bytes.data());
    const QByteArray body = type + data;
    char crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))), crc);
    return bytes + body + QByteArray(crc, 4);
}

// A PNG that claims a picture of `width` × `height`: a reader tells its size before decoding anything.
QByteArray pngClaiming(quint32 width, quint32 height) {
    // Width and height fill the first eight bytes, big-endian as PNG demands. The last three
    // (compression, filter, interlace) stay zero, the standard values.
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 2;  // RGB
    // The IDAT data is filler, not compressed pixels, so 73 bytes can claim a picture of any size.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray(16, 'x')) +
           chunk("IEND", {});
}

// XOR with one constant undoes itself, so the same function scrambles the picture for the server
// and restores it in the decryptor.
QByteArray scrambled(QByteArray bytes) {
    for (char& byte : bytes) byte = char(byte ^ 0x5a);
    return bytes;
}

std::string text(const QByteArray& bytes) { return bytes.toStdString(); }

// The server of the pictures; it counts every request and keeps the headers it was sent.
struct PictureServer {
    LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, int> hits;
    std::vector<httplib::Headers> headers;
    const QByteArray png = pngBytes({16, 12});

    PictureServer() {
        auto& routes = server.routes();
        // Runs before the routes are matched. Returning Unhandled passes the request on to its
        // route, so requests that end as 304 or 404 are counted too.
        routes.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            const std::lock_guard lock(mutex);
            ++hits[request.path];
            headers.push_back(request.headers);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        routes.Get(R"(/png/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            response.set_header("Cache-Control", "max-age=60");
            response.set_header("ETag", "\"v1\"");
            // The headers are set before this check, so a 304 also carries the max-age that makes
            // the stored picture fresh again.
            if (request.get_header_value("If-None-Match") == "\"v1\"") {
                response.status = 304;
                return;
            }
            response.set_content(text(png), "image/png");
        });
        routes.Get("/scrambled", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(text(scrambled(png)), "application/octet-stream");
        });
        routes.Get("/tiny", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("abc", "image/png");
        });
        routes.Get("/text", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("no picture at all, only words", "image/png");
        });
        routes.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(text(pngClaiming(100000, 100000)), "image/png");
        });
        routes.Get("/gone", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        server.start();
    }

    QString url(const QString& path) { return server.url(path); }
    // A path that was never requested reads as 0, because the map's operator[] inserts a zero
    // count.
    int hitsOf(const std::string& path) {
        const std::lock_guard lock(mutex);
        return hits[path];
    }
    // Looks through every request so far. The header map ignores case, so a differently
    // capitalised name is found as well.
    bool anyHeaderNamed(const std::string& name) {
        const std::lock_guard lock(mutex);
        for (const auto& sent : headers)
            if (sent.count(name)) return true;
        return false;
    }
};

// The parameters are taken by value so that they live in the coroutine's frame. The counter is
// only pointed to and must outlive the task.
Task<QByteArray> unscramble(QByteArray bytes, QString, int* calls) {
    ++*calls;
    co_return scrambled(std::move(bytes));
}

// Asks for 8 × 6, exactly half of the server's 16 × 12 picture, so keeping the aspect ratio fills
// the box.
Task<QImage> picture(QString url, HeaderList headers = {}, bool switchNetworkAdapter = false) {
    co_return co_await KorviCacheManager::instance(switchNetworkAdapter, false)
        .image(std::move(url), std::move(headers), QSize(8, 6), Qt::KeepAspectRatio);
}

class ImageCache : public ::testing::Test {
protected:
    ScratchFolders folders;
    PictureServer server;
    std::int64_t now = 1'800'000'000'000'000;
    // Declared after `now`, so the lambda cannot read it before it is set, and destroyed before
    // it.
    Clock::Override clock{[this] { return now; }};

    ImageCache() {
        HttpSettings settings;
        settings.connectTimeout = std::chrono::milliseconds(3000);
        settings.receiveTimeout = std::chrono::milliseconds(5000);
        Http::setSettings(settings);
    }
    // The HTTP settings are shared by the whole process, so each test puts the defaults back for
    // the next one.
    ~ImageCache() override { Http::setSettings({}); }

    // The clock counts microseconds, hence the factor of a million.
    void advanceSeconds(qint64 seconds) { now += seconds * 1'000'000; }
    static ImageStore& store() { return ImageStore::instance(); }
};

}  // namespace

TEST(ImageCacheManagers, OnePerPairOfSwitches) {
    EXPECT_EQ(&KorviCacheManager::instance(false, true), &KorviCacheManager::instance(false, true));
    EXPECT_NE(&KorviCacheManager::instance(false, true), &KorviCacheManager::instance(false, false));
    EXPECT_NE(&KorviCacheManager::instance(true, true), &KorviCacheManager::instance(false, true));
    EXPECT_EQ(KorviCacheManager::key(false, true), u"false_true"_qs);
    EXPECT_EQ(KorviCacheManager::key(true, false), u"true_false"_qs);
}

TEST(ImageDecodeSize, WithinTheBoxByItsFit) {
    const QSize source(400, 200);
    // The scales to the box are 100/400 = 0.25 and 100/200 = 0.5. Keeping the ratio takes the
    // smaller, 100 × 50; expanding takes the larger, 200 × 100.
    EXPECT_EQ(ImageDecode::decodedSize(source, {100, 100}, Qt::KeepAspectRatio), QSize(100, 50));
    EXPECT_EQ(ImageDecode::decodedSize(source, {100, 100}, Qt::KeepAspectRatioByExpanding), QSize(200, 100));
    EXPECT_EQ(ImageDecode::decodedSize(source, {100, 100}, Qt::IgnoreAspectRatio), QSize(100, 100));
    EXPECT_EQ(ImageDecode::decodedSize(source, {800, 800}, Qt::KeepAspectRatio), source);  // never larger
    // A side of 0 is unbounded and follows the other one, even when the ratio is to be ignored:
    // 200 of 400 is half, so the height is 100.
    EXPECT_EQ(ImageDecode::decodedSize(source, {200, 0}, Qt::IgnoreAspectRatio), QSize(200, 100));
    EXPECT_EQ(ImageDecode::decodedSize(source, {}, Qt::KeepAspectRatio), source);
    // A long strip at the width shown would hold more pixels than any decoded image may: it is scaled down.
    const QSize strip = ImageDecode::decodedSize({720, 40000}, {720, 0}, Qt::KeepAspectRatio);
    EXPECT_LE(qint64(strip.width()) * strip.height(), ImageDecode::maxDecodedPixels);
    // The lower bound keeps the reduction tight: a strip that gave up more than one percent of the
    // allowed pixels would fail.
    EXPECT_GT(qint64(strip.width()) * strip.height(), ImageDecode::maxDecodedPixels * 99 / 100);
    EXPECT_EQ(strip.height() / strip.width(), 40000 / 720);
}

// Takes one picture through fresh, stale, expired and cleaned. The steps share one clock and one
// hit count, so their order matters; the count ends at 4.
TEST_F(ImageCache, KeepsFreshPicturesAndAsksAgainWhenStale) {
    const QString url = server.url(u"/png/a"_qs);
    const QImage first = runTask(picture(url));
    EXPECT_EQ(first.size(), QSize(8, 6));
    EXPECT_EQ(first.pixelColor(2, 2), QColor(Qt::red));
    const auto entry = store().lookup(url);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->extension, u".png"_qs);
    EXPECT_EQ(entry->eTag, u"\"v1\""_qs);
    // The file is named by the address's hash, and nothing the server said.
    EXPECT_FALSE(store().pathFor(url).contains(u".png"_qs));
    EXPECT_TRUE(QFile::exists(store().pathFor(url)));

    // Another size of the same picture comes from the disk.
    EXPECT_EQ(runTask(KorviCacheManager::instance(false, false).image(url, {}, {4, 3}, Qt::KeepAspectRatio)).size(),
              QSize(4, 3));
    // 59 seconds is still within the server's max-age of 60, so neither view after the first
    // download reaches the server.
    advanceSeconds(59);
    runTask(picture(url));
    EXPECT_EQ(server.hitsOf("/png/a"), 1);

    // Stale: asked again with its tag; the 304 keeps the stored picture and makes it fresh.
    advanceSeconds(2);
    EXPECT_EQ(runTask(picture(url)).size(), QSize(8, 6));
    // 61 seconds have passed since the download. The extra hit is the conditional request, and the
    // view after it adds none because the 304 renewed the entry.
    EXPECT_EQ(server.hitsOf("/png/a"), 2);
    runTask(picture(url));
    EXPECT_EQ(server.hitsOf("/png/a"), 2);

    // Thirty days unused and it is gone.
    advanceSeconds(31 * 24 * 3600);
    EXPECT_FALSE(store().lookup(url));
    runTask(picture(url));
    EXPECT_EQ(server.hitsOf("/png/a"), 3);

    // Cleaning removes both index entry and file, so the next view has to download again.
    runTask(KorviCacheManager::clean());
    EXPECT_EQ(store().size(), 0);
    EXPECT_FALSE(QFile::exists(store().pathFor(url)));
    runTask(picture(url));
    EXPECT_EQ(server.hitsOf("/png/a"), 4);
}

// The id travels in the header list, but it is meant for the cache: it picks the decryptor and
// must be taken out before the request is sent.
TEST_F(ImageCache, DecryptsOnlyWhatIsNoPictureAndNeverSendsTheId) {
    int calls = 0;
    DecryptDispatcher::registerDecryptor(u"42"_qs, [&calls](QByteArray bytes, QString url) {
        return unscramble(std::move(bytes), std::move(url), &calls);
    });
    const HeaderList withId{{u"x-decrypt-id"_qs, u"42"_qs}, {u"Referer"_qs, u"https://a.test/"_qs}};

    EXPECT_EQ(runTask(picture(server.url(u"/png/plain"_qs), withId)).size(), QSize(8, 6));
    EXPECT_EQ(calls, 0);  // a PNG goes through unchanged

    const QString scrambledUrl = server.url(u"/scrambled"_qs);
    EXPECT_EQ(runTask(picture(scrambledUrl, withId)).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(calls, 1);
    // Stored decrypted: the next view reads it without a decryptor.
    QFile stored(store().pathFor(scrambledUrl));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), server.png);
    // No id is passed here, so a picture can only come from the decrypted copy on the disk.
    EXPECT_EQ(runTask(picture(scrambledUrl)).size(), QSize(8, 6));
    EXPECT_EQ(calls, 1);

    // Three bytes are always handed over; here they stay no picture, so nothing is kept.
    EXPECT_THROW(runTask(picture(server.url(u"/tiny"_qs), withId)), ImageDecode::Refused);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(store().lookup(server.url(u"/tiny"_qs)));

    // The decryptor holds a reference to this test's `calls`, so it has to leave the registry
    // before the test returns.
    DecryptDispatcher::unregister(u"42"_qs);
    EXPECT_FALSE(DecryptDispatcher::get(u"42"_qs));
    // An id nobody registered is dropped, and the body is taken as it came.
    EXPECT_THROW(runTask(picture(server.url(u"/scrambled?again"_qs), withId)), ImageDecode::Refused);
    EXPECT_EQ(calls, 2);

    EXPECT_FALSE(server.anyHeaderNamed("x-decrypt-id"));
    // Shows that the caller's other headers did arrive, without which the check before it would
    // prove little.
    EXPECT_TRUE(server.anyHeaderNamed("Referer"));
}

TEST(ImageDecodeBound, RefusesPicturesTooLargeBeforeDecoding) {
    try {
        ImageDecode::decode(pngClaiming(8000, 8000), {100, 100}, Qt::KeepAspectRatio);
        ADD_FAILURE() << "decoded";
    } catch (const ImageDecode::Refused& refused) {
        // The filler in the IDAT could not be decoded either, so the message is compared to show
        // that the size was the reason.
        EXPECT_STREQ(refused.what(), "图片过大");
    }
    EXPECT_EQ(ImageDecode::decode(pngBytes({2000, 1000}), {100, 100}, Qt::KeepAspectRatio).size(), QSize(100, 50));
}

// One body is plain words, the other a header claiming 10,000,000,000 pixels, more than 32 bits
// can count. Neither may leave an index entry or a file.
TEST_F(ImageCache, KeepsOnlyPicturesThatDecode) {
    for (const char16_t* path : {u"/text", u"/huge"}) {
        const QString url = server.url(QString::fromUtf16(path));
        EXPECT_THROW(runTask(picture(url)), ImageDecode::Refused) << url.toStdString();
        EXPECT_FALSE(store().lookup(url));
        EXPECT_FALSE(QFile::exists(store().pathFor(url)));
        EXPECT_THROW(runTask(picture(url)), ImageDecode::Refused);
        EXPECT_EQ(server.hitsOf(QString::fromUtf16(path).toStdString()), 2);  // asked again, as nothing was kept
    }
    EXPECT_ANY_THROW(runTask(picture(server.url(u"/gone"_qs))));
    EXPECT_EQ(store().size(), 0);
}

// The loop includes its upper bound, so one picture more than the limit is stored. A second
// between downloads gives each its own time of use, which decides which one goes. Early pictures
// are stale by the end, but being stale alone removes none.
TEST_F(ImageCache, HoldsAtMostTwoHundredPictures) {
    for (int i = 0; i <= ImageStore::maxEntries; ++i) {
        advanceSeconds(1);
        runTask(picture(server.url(u"/png/%1"_qs.arg(i))));
    }
    EXPECT_EQ(store().size(), ImageStore::maxEntries);
    EXPECT_FALSE(store().lookup(server.url(u"/png/0"_qs)));  // the least recently used went
    EXPECT_FALSE(QFile::exists(store().pathFor(server.url(u"/png/0"_qs))));
    EXPECT_TRUE(store().lookup(server.url(u"/png/200"_qs)));

    // The index survives a new start of the store.
    store().flush();
    // A second store over the same folder shares no memory with the first, so its entries must
    // come from what was flushed to disk.
    ImageStore reopened(store().folder());
    EXPECT_EQ(reopened.size(), ImageStore::maxEntries);
}

TEST_F(ImageCache, ViewsOfOneAddressShareOneDownload) {
    const QString url = server.url(u"/png/shared"_qs);
    auto& manager = KorviCacheManager::instance(false, false);
    // Takes both tasks before awaiting either. It captures nothing, so the coroutine does not
    // depend on the lambda object staying alive.
    auto both = [](Task<QImage> a, Task<QImage> b) -> Task<std::pair<QImage, QImage>> {
        QImage first = co_await std::move(a);
        QImage second = co_await std::move(b);
        co_return std::pair{first, second};
    };
    const auto [small, large] = runTask(
        both(manager.image(url, {}, {4, 3}, Qt::KeepAspectRatio), manager.image(url, {}, {8, 6}, Qt::KeepAspectRatio)));
    EXPECT_EQ(small.size(), QSize(4, 3));
    EXPECT_EQ(large.size(), QSize(8, 6));
    EXPECT_EQ(server.hitsOf("/png/shared"), 1);
}

TEST_F(ImageCache, PicturesTakeTheStoredProxyOnEveryTransport) {
    if (!RustLib::instance().isInitialised()) runTask(RustLib::instance().init());
    // The companion transport first succeeds without a proxy, so its failure below is down to the
    // proxy.
    EXPECT_EQ(runTask(picture(server.url(u"/png/companion"_qs), {}, true)).size(), QSize(8, 6));

    HttpSettings settings = Http::settings();
    settings.proxy = u"127.0.0.1:%1"_qs.arg(freePort());  // nobody listens there
    Http::setSettings(settings);
    for (const bool companion : {false, true}) {
        // Each transport gets an address not seen before, so no stored picture can answer in place
        // of the network.
        const QString url = server.url(u"/png/proxied-%1"_qs.arg(companion));
        EXPECT_ANY_THROW(runTask(picture(url, {}, companion))) << companion;
        // Cutting at the third slash drops scheme and host and leaves, for example,
        // /png/proxied-0. No hits means that a dead proxy is not bypassed by a direct connection.
        EXPECT_EQ(server.hitsOf(url.section(u'/', 3).prepend(u'/').toStdString()), 0);
    }
}
