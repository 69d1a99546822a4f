#include "companion/rust_api.h"
#include "companion_support.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

// The documented count of strips for a key: 2 + FNV-1a (32 bits) of the key's UTF-8 bytes modulo 9.
int strips(const QByteArray& key) {
    std::uint32_t hash = 0x811c9dc5u;
    for (const char c : key) hash = (hash ^ std::uint8_t(c)) * 0x01000193u;
    return 2 + int(hash % 9);
}

QImage picture() {
    QImage image(41, 67, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgba(x * 6, y * 3, (x * y) % 256, 255));
    return image;
}

// Puts the picture's strip source(k) in place k; what lies beyond the last whole strip stays.
QByteArray scramble(const QImage& image, bool rows, int count, const std::function<int(int, int)>& source) {
    QImage out = image.copy();
    const int strip = (rows ? image.height() : image.width()) / count;
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int k = 0; k < count; ++k) {
        const int from = source(k, count) * strip;
        if (rows)
            painter.drawImage(0, k * strip, image, 0, from, image.width(), strip);
        else
            painter.drawImage(k * strip, 0, image, from, 0, strip, image.height());
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    out.save(&buffer, "png");
    return bytes;
}

QImage load(const QByteArray& bytes) { return QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32); }

int reversed(int k, int count) { return count - 1 - k; }

}  // namespace

TEST(Descramble, EachSchemeRestoresThePicture) {
    ensureCompanion();
    const QImage original = picture();
    const QByteArray jm = scramble(original, true, strips("350234/00012"), reversed);
    EXPECT_EQ(load(runTask(RustApi::decodeJmComic(u"350234"_qs, u"00012"_qs, jm))), original);

    const QByteArray mw = scramble(original, false, 4, reversed);
    EXPECT_EQ(load(runTask(RustApi::decodeMwComic(mw))), original);

    const QString url = u"https://img.test/comic/7/003.webp"_qs;
    const QByteArray rm =
        scramble(original, true, strips(url.toUtf8()), [](int k, int count) { return (k + count / 2) % count; });
    EXPECT_EQ(load(runTask(RustApi::decodeRmComic(url, rm))), original);

    EXPECT_THROW(runTask(RustApi::decodeMwComic(QByteArray("not a picture"))), CompanionError);
}
