// What the image cache reads from a picture's bytes and response headers: its format, extension and freshness.
#pragma once
#include "http/http_types.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ImageFormat {

// PNG, JPEG, BMP, TIFF, GIF, PDF, WebP, HEIC, HEIF or SVG by their leading bytes; bodies of 3 bytes or
// fewer are never recognised. What is not recognised goes to the screen's decryptor.
std::optional<QString> recognise(QByteArrayView bytes);

// The file extension of a content type: ".png" for "image/png", "." and the subtype for types outside the
// table, ".jpg" without a type or for ".bin". A value for the index only: no file is named by it.
QString fileExtension(const std::optional<QString>& contentType);

// Seconds the picture stays fresh by its cache-control header: 7 days without one.
qint64 freshSeconds(const std::optional<QString>& cacheControl);

}  // namespace ImageFormat
