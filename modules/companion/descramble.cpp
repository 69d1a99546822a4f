#include "descramble.h"

#include "library.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <functional>

namespace Companion::Descramble {

namespace {

enum class Axis { Rows, Columns };

// The scrambled picture shows the picture's strip `source(k)` in place k. Strips are
// length / count long; the rest of the picture beyond the last whole strip stays where it is.
std::string restore(const std::string& bytes, Axis axis, int count, const std::function<int(int, int)>& source) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QImage scrambled = reader.read();
    if (scrambled.isNull()) throw CallError("图片无法解码");
    const int length = axis == Axis::Rows ? scrambled.height() : scrambled.width();
    count = std::clamp(count, 1, std::max(1, length));
    const int strip = length / count;

    QImage restored = scrambled.copy();
    QPainter painter(&restored);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int k = 0; k < count; ++k) {
        const int target = source(k, count) * strip;
        if (axis == Axis::Rows)
            painter.drawImage(0, target, scrambled, 0, k * strip, scrambled.width(), strip);
        else
            painter.drawImage(target, 0, scrambled, k * strip, 0, strip, scrambled.height());
    }
    painter.end();

    QByteArray out;
    QBuffer outBuffer(&out);
    outBuffer.open(QIODevice::WriteOnly);
    const bool keepFormat = format == "png" || format == "jpeg" || format == "webp";
    if (!restored.save(&outBuffer, keepFormat ? format.constData() : "png", format == "jpeg" ? 95 : -1))
        throw CallError("图片无法编码");
    return out.toStdString();
}

int reversed(int k, int count) { return count - 1 - k; }

}  // namespace

int stripCount(const std::string& key) {
    std::uint32_t hash = 0x811c9dc5u;
    for (const char c : key) hash = (hash ^ std::uint8_t(c)) * 0x01000193u;
    return 2 + int(hash % 9);
}

std::string jm(const std::string& id, const std::string& page, const std::string& image) {
    return restore(image, Axis::Rows, stripCount(id + "/" + page), reversed);
}

std::string mw(const std::string& image) { return restore(image, Axis::Columns, 4, reversed); }

std::string rm(const std::string& url, const std::string& image) {
    return restore(image, Axis::Rows, stripCount(url), [](int k, int count) { return (k + count / 2) % count; });
}

}  // namespace Companion::Descramble
