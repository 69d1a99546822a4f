// Turns a picture's bytes into an image at the size it is shown, refusing what is no picture or too large.
#pragma once
#include "utils/task.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <stdexcept>

namespace ImageDecode {

// Pictures of more pixels are refused before they are decoded.
inline constexpr qint64 maxPixels = qint64(32) << 20;
// No decoded image holds more pixels (24 MiB at four bytes each, a quarter of what the image loader keeps):
// a picture that would, such as a long strip at the width shown, is decoded scaled down to it, so that it
// never crowds the pictures beside it out of memory.
inline constexpr qint64 maxDecodedPixels = qint64(6) << 20;

class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The size to decode a picture of `source` pixels at: within `target` by `mode` (IgnoreAspectRatio fills it,
// KeepAspectRatio fits inside, KeepAspectRatioByExpanding covers it), never larger than the source nor of
// more than `maxDecodedPixels`. A target without height scales to its width; an empty target keeps the
// source size.
QSize decodedSize(QSize source, QSize target, Qt::AspectRatioMode mode);

// On the calling thread, in a format ready to paint; throws Refused.
QImage decode(const QByteArray& bytes, QSize target, Qt::AspectRatioMode mode);

// On a worker thread; resumes on the event loop.
Task<QImage> decodeInBackground(QByteArray bytes, QSize target, Qt::AspectRatioMode mode);

}  // namespace ImageDecode
