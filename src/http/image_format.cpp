/*
 * Classifies a picture from its leading bytes and turns its content-type and cache-control headers
 * into an extension and a freshness age. The three functions are independent of each other and
 * share no state. Unknown bytes give nullopt, and missing headers give defaults. The extension
 * comes from the header alone, so it can disagree with the recognised format.
 */
#include "http/image_format.h"

#include <QByteArray>
#include <algorithm>
#include <array>

namespace ImageFormat {

namespace {

bool startsWith(QByteArrayView bytes, QByteArrayView prefix, qsizetype at = 0) {
    // The size test must come first, because sliced() requires its range to lie inside the view.
    return bytes.size() >= at + prefix.size() && bytes.sliced(at, prefix.size()) == prefix;
}

// `needle` beginning anywhere in the first `window` bytes.
bool beginsWithin(QByteArrayView bytes, QByteArrayView needle, qsizetype window) {
    // The needle's length less one is added so that a match may start on the window's last byte:
    // for "%PDF" and 20, 23 bytes are searched and the last start is index 19.
    return bytes.first(std::min(window + needle.size() - 1, bytes.size())).indexOf(needle) >= 0;
}

// The brand at bytes 4 to 11 of an ISO media file, when "ftyp" begins at byte 4 to 8.
std::optional<QByteArrayView> isoBrand(QByteArrayView bytes) {
    if (bytes.size() < 12) return std::nullopt;
    const qsizetype at = bytes.first(std::min<qsizetype>(12, bytes.size())).indexOf("ftyp");
    if (at < 4 || at > 8) return std::nullopt;
    // The view starts at byte 4 wherever "ftyp" was found. The names it is compared with include
    // "ftyp", so they match only when that begins at byte 4.
    return bytes.sliced(4, 8);
}

}  // namespace

std::optional<QString> recognise(QByteArrayView bytes) {
    if (bytes.size() <= 3) return std::nullopt;
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return u"png"_qs;
    if (startsWith(bytes, "\xff\xd8\xff")) return u"jpeg"_qs;
    if (startsWith(bytes, "BM")) return u"bmp"_qs;
    // The MM prefix carries its length because a view made from a bare literal stops at the first
    // null byte.
    if (startsWith(bytes, "II\x2a") || startsWith(bytes, QByteArrayView("MM\x00", 3))) return u"tiff"_qs;
    if (startsWith(bytes, "GIF89a") || startsWith(bytes, "GIF87a")) return u"gif"_qs;
    if (beginsWithin(bytes, "%PDF", 20)) return u"pdf"_qs;
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return u"webp"_qs;
    if (const auto brand = isoBrand(bytes)) {
        for (const char* heic : {"ftypheic", "ftyphevc", "ftyphevx"})
            if (*brand == QByteArrayView(heic)) return u"heic"_qs;
        for (const char* heif : {"ftypmif1", "ftypmsf1"})
            if (*brand == QByteArrayView(heif)) return u"heif"_qs;
    }
    if (beginsWithin(bytes, "<svg", 100)) return u"svg"_qs;
    return std::nullopt;
}

QString fileExtension(const std::optional<QString>& contentType) {
    if (!contentType) return u".jpg"_qs;
    // Parameters and case are dropped: "Image/PNG; q=1" is looked up as "image/png".
    const QString mime = contentType->section(u';', 0, 0).trimmed().toLower();
    static const std::array<std::pair<const char16_t*, const char16_t*>, 16> table{{
        {u"image/jpeg", u".jpg"},
        {u"image/jpg", u".jpg"},
        {u"image/pjpeg", u".jpg"},
        {u"image/png", u".png"},
        {u"image/gif", u".gif"},
        {u"image/webp", u".webp"},
        {u"image/bmp", u".bmp"},
        {u"image/x-ms-bmp", u".bmp"},
        {u"image/svg+xml", u".svg"},
        {u"image/tiff", u".tif"},
        {u"image/x-icon", u".ico"},
        {u"image/vnd.microsoft.icon", u".ico"},
        {u"image/heic", u".heic"},
        {u"image/heif", u".heif"},
        {u"image/avif", u".avif"},
        {u"application/octet-stream", u".bin"},
    }};
    QString extension;
    for (const auto& [type, suffix] : table)
        if (mime == QStringView(type)) extension = QString::fromUtf16(suffix);
    if (extension.isEmpty()) {
        const qsizetype slash = mime.indexOf(u'/');
        extension = u'.' + (slash >= 0 ? mime.mid(slash + 1) : mime);
    }
    return extension == u".bin" ? u".jpg"_qs : extension;
}

qint64 freshSeconds(const std::optional<QString>& cacheControl) {
    qint64 age = qint64(7) * 24 * 3600;
    if (!cacheControl) return age;
    // Directives apply in order, and unlisted ones change nothing, so "public, max-age=600" gives
    // 600.
    for (const QString& raw : cacheControl->split(u',')) {
        const QString part = raw.trimmed().toLower();
        if (part == u"no-cache") {
            age = 0;
        } else if (part.startsWith(u"max-age=")) {
            // As HTTP caches do, an age too large to hold (or to add to a clock) counts as 2^31 seconds.
            constexpr qint64 longestAge = qint64(1) << 31;
            const QString digits = part.section(u'=', 1, 1);
            bool ok = false;
            const qint64 seconds = digits.toLongLong(&ok);
            // A failed conversion of digits alone means overflow, so twenty nines give the longest
            // age, while "max-age=abc" leaves the age as it was. The empty test is needed because
            // all_of is true for an empty text.
            const bool tooLarge = !ok && !digits.isEmpty() &&
                                  std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
            if (tooLarge || (ok && seconds > longestAge))
                age = longestAge;
            else if (ok && seconds > 0)
                age = seconds;
        }
    }
    return age;
}

}  // namespace ImageFormat
