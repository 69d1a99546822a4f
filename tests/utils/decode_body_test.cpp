/*
 * Checks that response bytes become the right text, first in the GB code table and then through
 * the whole decoder. The table tests read GbTable directly, while the others pass a body and an
 * optional content type through the decode helper and compare the resulting QString. Together the
 * rows pin an order of precedence: a byte-order mark beats the header, a known charset in the
 * header comes next, and otherwise the body itself is searched for a declaration. Each decode uses
 * a new DecodeBody, so the cases share no state and can be reordered or extended freely.
 */
#include "utils/decode_body.h"
#include "utils/gb_table.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Takes ints because values such as 0xC4 would be a narrowing error in a braced list of signed
// char. The cast keeps the low eight bits, so 0xC4 arrives in the array as that same byte.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

// Leaving out contentType means that no header was received, which is distinct from a header that
// is present but names no charset.
QString decode(const QByteArray& body, std::optional<QString> contentType = std::nullopt) {
    return DecodeBody().decode(body, contentType);
}

}  // namespace

// Walks the table by index and then probes lookup by byte pair, so both the stored values and the
// mapping from bytes to slots are covered.
TEST(GbTable, HoldsTheFirstEditionsTwoByteCodes) {
    std::set<char16_t> values;
    int privateUse = 0;
    for (int i = 0; i < GbTable::size; ++i) {
        const char16_t c = GbTable::codes()[i];
        // The lower bound also rules out zero entries, which leaves 0 free as the "no character"
        // result of lookup checked below. ASSERT stops at the first bad slot and prints its index.
        ASSERT_GE(c, 0xA4) << i;
        ASSERT_LE(c, 0xFFE5) << i;
        // Surrogates are halves of a pair, so excluding them means each entry is a complete
        // character in one UTF-16 unit.
        ASSERT_FALSE(c >= 0xD800 && c <= 0xDFFF) << i;
        // The set drops duplicates, so its final size equals the table size only if every value is
        // distinct.
        values.insert(c);
        if (c >= 0xE000 && c <= 0xF8FF) ++privateUse;
    }
    EXPECT_EQ(values.size(), size_t(GbTable::size));  // no two codes share a character
    // Pins how many codes map to private use characters. Remapping even one of them to a standard
    // character changes this count, as well as the text that existing pages decode to.
    EXPECT_EQ(privateUse, 2068);
    EXPECT_EQ(GbTable::lookup(0xC4, 0xE3), u'你');
    EXPECT_EQ(GbTable::lookup(0x81, 0x40), u'丂');
    // This pair and the next three give private use characters, so lookup must return them as
    // ordinary results and not treat them as unmapped.
    EXPECT_EQ(GbTable::lookup(0xA8, 0xBC), 0xE7C7);
    EXPECT_EQ(GbTable::lookup(0xFE, 0x51), 0xE816);
    EXPECT_EQ(GbTable::lookup(0xAA, 0xA1), 0xE000);
    EXPECT_EQ(GbTable::lookup(0xFE, 0xFE), 0xE4C5);
    // Misses return 0. 0x7F is not a valid second byte, 0x30 is a digit that belongs to four-byte
    // codes, and 0xFF is not a lead byte.
    EXPECT_EQ(GbTable::lookup(0x81, 0x7F), 0);
    EXPECT_EQ(GbTable::lookup(0x81, 0x30), 0);
    EXPECT_EQ(GbTable::lookup(0xFF, 0xA1), 0);
}

// Covers label aliases, quoting and letter case, and the fallbacks when the header cannot be used.
// For example, the label "unicode" reads 60 4F as little-endian U+4F60, while the mark FE FF makes
// 4F 60 big-endian and gives the same character despite a utf-8 header.
TEST(DecodeBody, DeclaredCharsets) {
    const QByteArray nihao = bytes({0xC4, 0xE3, 0xBA, 0xC3});
    const struct {
        QByteArray body;
        QString contentType;
        QString expected;
    } cases[] = {
        {nihao, u"text/html; charset=GBK"_qs, u"你好"_qs},
        {nihao, u"text/html; charset=gb2312"_qs, u"你好"_qs},
        {bytes({0x81, 0x40}), u"charset=GB18030"_qs, u"丂"_qs},
        {bytes({0xE9}), u"text/html; charset=ISO-8859-1"_qs, u"é"_qs},
        {bytes({0xE9}), u"text/html; charset=\"iso-8859-1\""_qs, u"é"_qs},
        // Latin-1 and ASCII pages mean windows-1252 by their high bytes.
        {bytes({0x41, 0xE9, 0x93}), u"text/plain; charset=us-ascii"_qs, u"Aé“"_qs},
        {bytes({0xC4, 0xE3}), u"text/html; charset=chinese"_qs, u"你"_qs},
        {bytes({0x8C, 0x63}), u"text/html; charset=cseuckr"_qs, u"똠"_qs},
        {bytes({0x60, 0x4F}), u"text/html; charset=unicode"_qs, u"你"_qs},
        // A byte-order mark wins over the header.
        {QByteArray("\xEF\xBB\xBF\xE4\xBD\xA0"), u"text/html; charset=gbk"_qs, u"你"_qs},
        {QByteArray("\xFE\xFF\x4F\x60"), u"text/html; charset=utf-8"_qs, u"你"_qs},
        // A name no table knows is no declaration either.
        {QByteArray("<meta charset=gbk>\xC4\xE3"), u"text/html; charset=x-unknown"_qs, u"<meta charset=gbk>你"_qs},
        {QByteArray("a\xFF"), u"application/json; charset=utf-8"_qs, u"a\uFFFD"_qs},
        // A charset word without a value is no declaration: detection takes over.
        {QByteArray("plain"), u"text/html; charset"_qs, u"plain"_qs},
        {QByteArray("<meta charset=gbk>\xC4\xE3"), u"charset="_qs, u"<meta charset=gbk>你"_qs},
    };
    // EXPECT lets the remaining rows run after a failure, and the printed header identifies the
    // row.
    for (const auto& c : cases) EXPECT_EQ(decode(c.body, c.contentType), c.expected) << c.contentType.toStdString();
}

TEST(DecodeBody, EmptyBodiesAndJson) {
    // A null QString equals an empty one in Qt, so these checks accept either.
    EXPECT_EQ(decode({}, u"charset"_qs), QString());
    EXPECT_EQ(decode({}), QString());
    // JSON without a charset is decoded strictly: 0xFF can never occur in UTF-8, so it throws.
    // With an explicit charset=utf-8, the same bytes give U+FFFD instead, as the table above
    // shows.
    EXPECT_THROW(decode("a\xFF", u"application/json"_qs), DecodeError);
    EXPECT_EQ(decode("{\"a\":\"\xE4\xBD\xA0\"}", u"application/json"_qs), u"{\"a\":\"你\"}"_qs);
    // The JSON type is matched case-sensitively, so the upper-case spelling misses the strict path
    // and the bad byte is replaced.
    EXPECT_EQ(decode("a\xFF", u"APPLICATION/JSON"_qs), u"a\uFFFD"_qs);  // to detection, which finds no charset
}

// No header is passed here, so the body alone decides. Rows that contain "charset=gbk" outside a
// real meta tag carry UTF-8 bytes, so a plain substring search would garble them and fail.
TEST(DecodeBody, Detection) {
    const struct {
        QByteArray body;
        QString expected;
    } cases[] = {
        {"<meta charset=gbk> plain", u"<meta charset=gbk> plain"_qs},
        {"  [\"charset=gbk\", \"\xE4\xBD\xA0\"]", u"  [\"charset=gbk\", \"你\"]"_qs},
        {"<meta content=\"text/html; charset='gb2312'\">\xC4\xE3\xBA\xC3",
         u"<meta content=\"text/html; charset='gb2312'\">你好"_qs},
        // An unquoted name ends at ">", so the Latin-1 name is recognised.
        {"<meta charset=iso-8859-1>\xE9", u"<meta charset=iso-8859-1>é"_qs},
        {"<meta charset=gbk>\xC4\xE3", u"<meta charset=gbk>你"_qs},
        // A <meta> decides wherever it stands; "charset=" in other text is no declaration.
        {"<p>a\xC4\xE3</p><meta charset=gbk>", u"<p>a你</p><meta charset=gbk>"_qs},
        {"<p>\xE4\xBD\xA0 charset=gbk</p>", u"<p>你 charset=gbk</p>"_qs},
        {"<script>x.setRequestHeader('Content-Type', 'text/plain;charset=GBK')</script>\xE4\xBD\xA0",
         u"<script>x.setRequestHeader('Content-Type', 'text/plain;charset=GBK')</script>你"_qs},
        {"<metadata charset=gbk>\xE4\xBD\xA0", u"<metadata charset=gbk>你"_qs},
        // A tag with a label no table knows leaves the choice to the next one.
        {"<meta charset=x-none><meta charset=big5>\xA4\x40", u"<meta charset=x-none><meta charset=big5>一"_qs},
        // A page cannot declare UTF-16 in its ASCII text.
        {"<meta charset=utf-16>\xE4\xBD\xA0", u"<meta charset=utf-16>你"_qs},
        {"<?xml version=\"1.0\" encoding=\"GB2312\"?><rss>\xC4\xE3</rss>",
         u"<?xml version=\"1.0\" encoding=\"GB2312\"?><rss>你</rss>"_qs},
        {"x-charset-list \xE4\xBD\xA0", u"x-charset-list 你"_qs},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.body), c.expected) << c.body.toStdString();
}

// Pages in the charsets that sites use, declared by their Content-Type or in their head, in UTF-16 with a
// byte-order mark, and a UTF-8 mark against a head that says otherwise. Bodies and texts were made once
// with python3's codecs (text.encode(name), bytes.decode(name)).
TEST(DecodeBody, PagesDecodeByTheirCharset) {
    const struct {
        const char* contentType;  // empty: none
        // Adjacent literals are joined before parsing, so a line may break in the middle of a
        // byte. In the gb18030 rows, 41 is one byte, 9439fc36 a four-byte code and a2e3 a two-byte
        // code, giving "A😀" and, after "B", "€".
        const char* hex;
        QString expected;
    } cases[] = {
        {"text/html; charset=big5",
         "3c68746d6c3e3c686561643e3c2f686561643e3c626f64793ec163c5e9a4a4a4e5baf4adb6a141bb4fc6573c2f626f64793e3c2f68746"
         "d6c3e",
         u"<html><head></head><body>繁體中文網頁，臺灣</body></html>"_qs},
        {"text/html",
         "3c68746d6c3e3c686561643e3c6d65746120636861727365743d2262696735223e3c2f686561643e3c626f64793ec163c5e9a4a4a4e5b"
         "af4adb6a141bb4fc6573c2f626f64793e3c2f68746d6c3e",
         u"<html><head><meta charset=\"big5\"></head><body>繁體中文網頁，臺灣</body></html>"_qs},
        {"text/html; charset=shift_jis",
         "3c68746d6c3e3c686561643e3c2f686561643e3c626f64793e93fa967b8cea82cc8379815b83578141834a835e834a83693c2f626f647"
         "93e3c2f68746d6c3e",
         u"<html><head></head><body>日本語のページ、カタカナ</body></html>"_qs},
        {"text/html",
         "3c68746d6c3e3c686561643e3c6d65746120636861727365743d2273686966745f6a6973223e3c2f686561643e3c626f64793e93fa967"
         "b8cea82cc8379815b83578141834a835e834a83693c2f626f64793e3c2f68746d6c3e",
         u"<html><head><meta charset=\"shift_jis\"></head><body>日本語のページ、カタカナ</body></html>"_qs},
        {"text/html; charset=euc-kr",
         "3c68746d6c3e3c686561643e3c2f686561643e3c626f64793ec7d1b1b9beee20c6e4c0ccc1f63c2f626f64793e3c2f68746d6c3e",
         u"<html><head></head><body>한국어 페이지</body></html>"_qs},
        {"text/html",
         "3c68746d6c3e3c686561643e3c6d65746120636861727365743d226575632d6b72223e3c2f686561643e3c626f64793ec7d1b1b9beee2"
         "0c6e4c0ccc1f63c2f626f64793e3c2f68746d6c3e",
         u"<html><head><meta charset=\"euc-kr\"></head><body>한국어 페이지</body></html>"_qs},
        {"text/html; charset=windows-1252",
         "3c68746d6c3e3c686561643e3c2f686561643e3c626f64793e636166e92096209371756f746564942080353c2f626f64793e3c2f68746"
         "d6c3e",
         u"<html><head></head><body>café – “quoted” €5</body></html>"_qs},
        {"text/html",
         "3c68746d6c3e3c686561643e3c6d65746120636861727365743d2277696e646f77732d31323532223e3c2f686561643e3c626f64793e6"
         "36166e92096209371756f746564942080353c2f626f64793e3c2f68746d6c3e",
         u"<html><head><meta charset=\"windows-1252\"></head><body>café – “quoted” €5</body></html>"_qs},
        {"text/html; charset=gb18030",
         "3c68746d6c3e3c686561643e3c2f686561643e3c626f64793e419439fc3642a2e343d6d0cec43c2f626f64793e3c2f68746d6c3e",
         u"<html><head></head><body>A😀B€C中文</body></html>"_qs},
        {"text/html",
         "3c68746d6c3e3c686561643e3c6d65746120636861727365743d2267623138303330223e3c2f686561643e3c626f64793e419439fc364"
         "2a2e343d6d0cec43c2f626f64793e3c2f68746d6c3e",
         u"<html><head><meta charset=\"gb18030\"></head><body>A😀B€C中文</body></html>"_qs},
        {"text/html; charset=iso-8859-2",
         "3c68746d6c3e3c686561643e3c2f686561643e3c626f64793e5a61bff3b3e62067eab66cb13c2f626f64793e3c2f68746d6c3e",
         u"<html><head></head><body>Zażółć gęślą</body></html>"_qs},
        {"text/html",
         "3c68746d6c3e3c686561643e3c6d65746120636861727365743d2269736f2d383835392d32223e3c2f686561643e3c626f64793e5a61b"
         "ff3b3e62067eab66cb13c2f626f64793e3c2f68746d6c3e",
         u"<html><head><meta charset=\"iso-8859-2\"></head><body>Zażółć gęślą</body></html>"_qs},
        {"text/html; charset=utf-16",
         "fffe3c00680074006d006c003e003c0062006f00640079003e005500540046002d003100360020000198629720003dd800de3c002f006"
         "2006f00640079003e003c002f00680074006d006c003e00",
         u"<html><body>UTF-16 頁面 😀</body></html>"_qs},
        {"",
         "fffe3c00680074006d006c003e003c0062006f00640079003e005500540046002d003100360020000198629720003dd800de3c002f006"
         "2006f00640079003e003c002f00680074006d006c003e00",
         u"<html><body>UTF-16 頁面 😀</body></html>"_qs},
        {"", "efbbbf3c6d65746120636861727365743d2267626b223ee4b8ade69687", u"<meta charset=\"gbk\">中文"_qs},
    };
    for (const auto& c : cases) {
        const QString type = QString::fromLatin1(c.contentType);
        // An empty type becomes nullopt, so those rows test a missing header and not an empty one.
        // fromHex skips characters that are not hex digits, so a typing slip in a row shows up as
        // a text mismatch.
        EXPECT_EQ(decode(QByteArray::fromHex(c.hex), type.isEmpty() ? std::nullopt : std::optional(type)), c.expected)
            << c.contentType << " " << c.expected.toStdString();
    }
}
