/*
 * Checks by tables how a picture's text is split into address, headers and HTTP/2 wish, how image
 * formats are told from leading bytes, and how response headers give a file extension and a
 * freshness time. Each row pairs an input with its full expected result, and a loop runs the
 * function under test over the rows. No row depends on another, and nothing touches the network or
 * the disk.
 */
#include "http/photo_item.h"
#include "http/image_format.h"

#include <gtest/gtest.h>

TEST(PhotoItem, ParsesBothForms) {
    const QString png = u"iVBORw0KGgo="_qs;  // the PNG signature
    const struct {
        QString text;
        QString url;
        // Header values are always text: the number 1 becomes "1", null becomes "null", and nested
        // lists and objects become compact JSON. The headers keep the order in which the text
        // gives them.
        std::optional<HeaderList> headers;
        // Unset for inline data, where the question does not arise; an ordinary address gets true
        // or false. The mark is matched by case, so "@@H2" gives false.
        std::optional<bool> http2;
        // Stays true when the payload cannot be decoded; only `bytes` is then left unset.
        bool isBase64;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {u"data:image/png;base64,"_qs + png,
         u"data:image/png;base64,"_qs + png,
         {},
         {},
         true,
         QByteArray("\x89PNG\r\n\x1a\n")},
        {u"data:image/png;base64,@@@!"_qs, u"data:image/png;base64,@@@!"_qs, {}, {}, true, {}},
        {u"data:image/png;base64,图片"_qs, u"data:image/png;base64,图片"_qs, {}, {}, true, {}},
        // Anything with ";base64," is inline, whatever stands before it.
        {u"https://a.test/x;base64,QUJD"_qs, u"https://a.test/x;base64,QUJD"_qs, {}, {}, true, QByteArray("ABC")},
        {u"https://a.test/c.jpg@@h2"_qs, u"https://a.test/c.jpg"_qs, {}, true, false, {}},
        {u"https://a.test/c.jpg@@H2"_qs, u"https://a.test/c.jpg"_qs, {}, false, false, {}},
        {u"https://a.test/c.jpg"_qs, u"https://a.test/c.jpg"_qs, {}, false, false, {}},
        {u"https://a.test/c.jpg,{\"Referer\":\"https://a.test/\",\"n\":1}@@h2"_qs,
         u"https://a.test/c.jpg"_qs,
         HeaderList{{u"Referer"_qs, u"https://a.test/"_qs}, {u"n"_qs, u"1"_qs}},
         true,
         false,
         {}},
        {u"https://a.test/a,b.jpg"_qs, u"https://a.test/a,b.jpg"_qs, {}, false, false, {}},
        // The address comes from the first segment, the wish for HTTP/2 from the last.
        {u"https://a.test/c.jpg@@x@@h2"_qs, u"https://a.test/c.jpg"_qs, {}, true, false, {}},
        {u"https://a.test/c.jpg@@h2@@x"_qs, u"https://a.test/c.jpg"_qs, {}, false, false, {}},
        {u"u,{\"b\":true,\"f\":1.5,\"z\":null,\"l\":[1,\"a\"],\"o\":{\"k\":2}}"_qs,
         u"u"_qs,
         HeaderList{{u"b"_qs, u"true"_qs},
                    {u"f"_qs, u"1.5"_qs},
                    {u"z"_qs, u"null"_qs},
                    {u"l"_qs, u"[1,\"a\"]"_qs},
                    {u"o"_qs, u"{\"k\":2}"_qs}},
         false,
         false,
         {}},
        {QString(), QString(), {}, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const PhotoItem item = PhotoItem::parse(c.text);
        EXPECT_EQ(item.url, c.url);
        EXPECT_EQ(item.headers, c.headers);
        EXPECT_EQ(item.http2, c.http2);
        EXPECT_EQ(item.isBase64, c.isBase64);
        EXPECT_EQ(item.bytes, c.bytes);
    }
}

// A comma followed by a brace starts the headers, and what follows must be one complete JSON
// object. These rows break that with unquoted text, with something after the object, and with an
// object that is never closed.
TEST(PhotoItem, HeadersThatAreNoJsonObjectFail) {
    for (const char16_t* text : {u"https://a.test/c.jpg,{Referer:x}", u"https://a.test/c.jpg,{\"a\":1}trailing",
                                 u"https://a.test/c.jpg,{\"a\":1@@h2"})
        EXPECT_THROW(PhotoItem::parse(QString::fromUtf16(text)), PhotoItem::FormatError)
            << QString::fromUtf16(text).toStdString();
}

TEST(ImageFormat, RecognisesPicturesByTheirFirstBytes) {
    const struct {
        // Signatures containing zero bytes need an explicit length, or QByteArray would stop at
        // the first zero. The "ftyp" literals are split because \x18 would otherwise take the
        // following f as another hex digit.
        QByteArray bytes;
        // Several rows sit on a limit: "%PDF" may start at offset 19 but not 20, and "<svg" at 99
        // but not 100. A PNG needs all eight bytes of its signature.
        std::optional<QString> format;
    } cases[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), u"png"_qs},
        {QByteArray("\x89PNG\r\n\x1a", 7), {}},
        {QByteArray("\xff\xd8\xff\xe0"), u"jpeg"_qs},
        {QByteArray("\xff\xd8\xff"), {}},  // three bytes are never a picture
        {QByteArray("BMxx"), u"bmp"_qs},
        {QByteArray("II\x2a\x00", 4), u"tiff"_qs},
        {QByteArray("MM\x00\x2a", 4), u"tiff"_qs},
        {QByteArray("GIF89a"), u"gif"_qs},
        {QByteArray("GIF88a"), {}},
        {QByteArray("0123456789abcd%PDF-1"), u"pdf"_qs},
        {QByteArray("0123456789abcdefghi%PDF"), u"pdf"_qs},
        {QByteArray("0123456789abcdefghij%PDF"), {}},
        {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), u"webp"_qs},
        {QByteArray("\0\0\0\x18"
                    "ftypheic",
                    12),
         u"heic"_qs},
        {QByteArray("\0\0\0\x18"
                    "ftypmif1",
                    12),
         u"heif"_qs},
        {QByteArray("\0\0\0\x18"
                    "ftypisom",
                    12),
         {}},
        {QByteArray("<?xml version=\"1.0\"?><svg xmlns=\"x\"/>"), u"svg"_qs},
        {QByteArray(99, ' ') + "<svg", u"svg"_qs},
        {QByteArray(100, ' ') + "<svg", {}},
        {QByteArray("\x12\x34\x56\x78 scrambled"), {}},
    };
    // Failures print the bytes as hex, because many rows are not printable text.
    for (const auto& c : cases) EXPECT_EQ(ImageFormat::recognise(c.bytes), c.format) << c.bytes.toHex().toStdString();
}

TEST(ImageFormat, ExtensionAndFreshnessFromTheHeaders) {
    const struct {
        std::optional<QString> contentType;
        // The part after the slash becomes the extension, in lower case and without parameters, so
        // "IMAGE/WEBP; charset=binary" gives .webp. No type and application/octet-stream both fall
        // back to .jpg, and svg+xml is shortened to .svg.
        const char* extension;
    } types[] = {
        {{}, ".jpg"},
        {u"application/octet-stream"_qs, ".jpg"},
        {u"image/png"_qs, ".png"},
        {u"IMAGE/WEBP; charset=binary"_qs, ".webp"},
        {u"image/svg+xml"_qs, ".svg"},
        {u"image/x-portable"_qs, ".x-portable"},
    };
    for (const auto& t : types)
        EXPECT_EQ(ImageFormat::fileExtension(t.contentType), QString::fromLatin1(t.extension))
            << t.contentType.value_or(u"none"_qs).toStdString();

    // The fallback when no usable max-age is given: a missing header, a value that is no number,
    // and also max-age=0.
    constexpr qint64 week = 7 * 24 * 3600;
    const struct {
        std::optional<QString> cacheControl;
        // Directives apply in order and the last one wins: "no-cache, max-age=60" gives 60, the
        // reverse gives 0. Large values are capped at 2^31 seconds, including numbers too long for
        // 64 bits.
        qint64 seconds;
    } ages[] = {
        {{}, week},
        {u"no-cache, max-age=60"_qs, 60},
        {u"max-age=60, no-cache"_qs, 0},
        {u"max-age=0"_qs, week},
        {u"Max-Age=120"_qs, 120},
        {u"public, max-age=abc"_qs, week},
        {u"max-age=30=5"_qs, 30},
        {u"max-age=9223372036854775807"_qs, qint64(1) << 31},
        {u"max-age=99999999999999999999999"_qs, qint64(1) << 31},
    };
    for (const auto& a : ages)
        EXPECT_EQ(ImageFormat::freshSeconds(a.cacheControl), a.seconds)
            << a.cacheControl.value_or(u"none"_qs).toStdString();
}
