/*
 * Checks a picture's pixel count, works out the size to decode at, and decodes to that size. When
 * the format tells its size up front, the check and the scaling are settled before any pixels are
 * read; otherwise both are applied to the finished image.
 */
#include "http/image_decode.h"

#include "utils/background.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>

namespace ImageDecode {

namespace {

// Widened before multiplying, as the product of two int sides can overflow.
bool tooLarge(QSize size) { return qint64(size.width()) * qint64(size.height()) > maxPixels; }

}  // namespace

namespace {

QSize sizeWithin(QSize source, QSize target, Qt::AspectRatioMode mode) {
    if (target.width() <= 0 && target.height() <= 0) return source;
    if (target.height() <= 0) {
        // The missing side follows from the source's ratio: 800x1200 at width 400 gives height
        // 600.
        target.setHeight(int(qint64(source.height()) * target.width() / source.width()));
        mode = Qt::KeepAspectRatio;
    } else if (target.width() <= 0) {
        target.setWidth(int(qint64(source.width()) * target.height() / source.height()));
        mode = Qt::KeepAspectRatio;
    }
    QSize scaled = source.scaled(target.expandedTo({1, 1}), mode);
    if (mode == Qt::IgnoreAspectRatio) return scaled.boundedTo(source);
    // Reaching the source on either side means there is nothing to shrink, so the source size is
    // kept.
    if (scaled.width() >= source.width() || scaled.height() >= source.height()) return source;
    return scaled.expandedTo({1, 1});
}

}  // namespace

QSize decodedSize(QSize source, QSize target, Qt::AspectRatioMode mode) {
    // Also keeps the divisions in sizeWithin away from a zero side.
    if (source.isEmpty()) return source;
    const QSize size = sizeWithin(source, target, mode);
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels <= maxDecodedPixels) return size;
    // The root spreads the reduction over both sides: 4096x6144 has four times the allowed pixels,
    // so the scale is 0.5 and the result 2048x3072.
    const double scale = std::sqrt(double(maxDecodedPixels) / double(pixels));
    // A very thin strip could truncate to a side of 0, hence the minimum of 1.
    return QSize(int(size.width() * scale), int(size.height() * scale)).expandedTo({1, 1});
}

QImage decode(const QByteArray& bytes, QSize target, Qt::AspectRatioMode mode) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead()) throw Refused("不是图片");
    const QSize source = reader.size();
    if (source.isValid()) {
        if (tooLarge(source)) throw Refused("图片过大");
        const QSize size = decodedSize(source, target, mode);
        // Set before read, so that the reader itself delivers the reduced image.
        if (size != source) reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull()) throw Refused("图片无法解码: " + reader.errorString().toStdString());
    if (!source.isValid()) {
        // A format that tells no size before decoding is bounded by Qt's own allocation limit; scale it here.
        if (tooLarge(image.size())) throw Refused("图片过大");
        const QSize size = decodedSize(image.size(), target, mode);
        if (size != image.size()) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The formats the raster painter draws without converting.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

Task<QImage> decodeInBackground(QByteArray bytes, QSize target, Qt::AspectRatioMode mode) {
    co_return co_await inBackground([bytes = std::move(bytes), target, mode] { return decode(bytes, target, mode); });
}

}  // namespace ImageDecode
