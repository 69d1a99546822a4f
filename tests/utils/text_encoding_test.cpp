/*
 * Decodes bytes in the encodings of the table from encoding_cases.inc and compares the text with
 * the expected UTF-16. The first test goes through DecodeBody, naming the encoding once in a
 * header and once in a <meta> tag; the second calls TextEncoding::decode directly with faulty or
 * borderline bytes.
 */
#include "utils/text_encoding.h"
#include "utils/decode_body.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

#include "encoding_cases.inc"

using TextEncoding::Encoding;

// Takes ints so that character literals and values above 0x7F can share one list; a list of char
// would reject 0x81 as a narrowing conversion.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

}  // namespace

// Every label of the standard, declared by a header or a page's <meta>, reads a text in its encoding as the
// standard's index does.
TEST(TextEncoding, EveryLabelReadsItsEncoding) {
    const DecodeBody decoder;
    int labels = 0;
    for (const EncodingCase& row : encodingCases) {
        const QByteArray body = QByteArray::fromHex(row.hex);
        const QString text = QString::fromUtf16(row.text);
        for (const char* label : row.labels) {
            ++labels;
            const auto encoding = TextEncoding::forLabel(QString::fromLatin1(label));
            ASSERT_TRUE(encoding) << label;
            EXPECT_EQ(TextEncoding::nameOf(*encoding), QString::fromLatin1(row.name)) << label;
            // The upper-cased label also shows that case does not matter.
            EXPECT_EQ(decoder.decode(body, u"text/html; charset="_qs + QString::fromLatin1(label).toUpper()), text)
                << label;
            const QString name = TextEncoding::nameOf(*encoding);
            // These are checked through the header only. An ASCII tag in front of UTF-16 bytes,
            // for instance, would not be text in a single encoding.
            if (name.startsWith(u"UTF-16") || name == u"x-user-defined" || name == u"ISO-2022-JP") continue;
            const QByteArray page =
                "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + QByteArray(label) + "\">";
            const QString read = decoder.decode(page + body, std::nullopt);
            // The replacement encoding turns a whole non-empty input into one U+FFFD, so the tag
            // vanishes with the body. Elsewhere the tag stays in front as text.
            EXPECT_EQ(read, name == u"replacement" ? text : QString::fromLatin1(page) + text) << label;
        }
    }
    // Guards against a table that lost rows, since a shorter loop would pass unnoticed.
    EXPECT_EQ(labels, 228);
    EXPECT_EQ(TextEncoding::forLabel(u" \tGb2312\n"), Encoding::Gbk);
    // Space, tab and newline around a label are dropped, but a no-break space is not, so the last
    // of these stays unknown.
    for (const QStringView unknown : {u"", u"utf-7", u"gb-2312", u"x-mac-korean", u"big5\u00A0"})
        EXPECT_FALSE(TextEncoding::forLabel(unknown)) << unknown.toString().toStdString();
}

// A stray byte costs one character, and what follows it reads on.
TEST(TextEncoding, FaultsCostOneCharacter) {
    // A byte that cannot complete a character is read again by itself. In GBK C4 0A C4 E3 the
    // newline is no trail byte, so C4 becomes U+FFFD, the newline survives and C4 E3 gives 你. In
    // GB18030 81 30 'z' only 81 is lost, and "0z" follows. A lone lead byte at the end differs by
    // encoding: GBK keeps A1 as U+00A1, Big5 turns A4 into U+FFFD.
    const struct {
        Encoding encoding;
        QByteArray in;
        QString expected;
    } cases[] = {
        {Encoding::Gbk, bytes({'a', 0x81, 0x40, 'b'}), u"a丂b"_qs},
        {Encoding::Gbk, bytes({0x80, 0x41}), u"€A"_qs},
        {Encoding::Gbk, bytes({0xFF, 0x41, 0x42}), u"\uFFFDAB"_qs},
        {Encoding::Gbk, bytes({0xC4, 0x0A, 0xC4, 0xE3}), u"\uFFFD\n你"_qs},
        {Encoding::Gbk, bytes({'x', 0xA1}), u"x\u00A1"_qs},  // a last lone lead byte stands for itself
        {Encoding::Gb18030, bytes({0x81, 0x30, 0x81, 0x30}), u"\u0080"_qs},
        {Encoding::Gb18030, bytes({0x94, 0x39, 0xFC, 0x36, 'z'}), u"😀z"_qs},
        {Encoding::Gb18030, bytes({0x84, 0x31, 0xA5, 0x30, 'z'}), u"\uFFFDz"_qs},  // between the BMP and the planes
        {Encoding::Gb18030, bytes({0x81, 0x30, 'z'}), u"\uFFFD0z"_qs},
        {Encoding::Big5, bytes({0xA4, 0x40, 0xA4, '\n', 0x80, 0xC6, 0xA1, 0xA4}), u"一\uFFFD\n\uFFFD\u2460\uFFFD"_qs},
        {Encoding::Big5, bytes({0xA3, 0xE1, 'b'}), u"€b"_qs},
        {Encoding::EucKr, bytes({0x8C, 0x63, 0xB0, 0xA1, 0xC9, 0xA1}), u"똠가\uFFFD"_qs},
        {Encoding::Windows1252, bytes({0x80, 0x81, 0x9D}), u"€\u0081\u009D"_qs},
        {Encoding::Iso8859_8I, bytes({0xA1, 0xE0}), u"\uFFFDא"_qs},
        {Encoding::Replacement, bytes({'a', 'b'}), u"\uFFFD"_qs},
        {Encoding::Replacement, {}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextEncoding::decode(c.in, c.encoding), c.expected)
            << TextEncoding::nameOf(c.encoding).toStdString() << " " << c.in.toHex().toStdString();
}
