#include "utils/decode_body.h"
#include "utils/gb_table.h"

#include <gtest/gtest.h>
#include <set>

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

QString decode(const QByteArray& body, std::optional<QString> contentType = std::nullopt) {
    return DecodeBody().decode(body, contentType);
}

}  // namespace

TEST(GbTable, HoldsTheFirstEditionsTwoByteCodes) {
    std::set<char16_t> values;
    int privateUse = 0;
    for (int i = 0; i < GbTable::size; ++i) {
        const char16_t c = GbTable::codes()[i];
        ASSERT_GE(c, 0xA4) << i;
        ASSERT_LE(c, 0xFFE5) << i;
        ASSERT_FALSE(c >= 0xD800 && c <= 0xDFFF) << i;
        values.insert(c);
        if (c >= 0xE000 && c <= 0xF8FF) ++privateUse;
    }
    EXPECT_EQ(values.size(), size_t(GbTable::size));  // no two codes share a character
    EXPECT_EQ(privateUse, 2068);
    EXPECT_EQ(GbTable::lookup(0xC4, 0xE3), u'你');
    EXPECT_EQ(GbTable::lookup(0x81, 0x40), u'丂');
    EXPECT_EQ(GbTable::lookup(0xA8, 0xBC), 0xE7C7);
    EXPECT_EQ(GbTable::lookup(0xFE, 0x51), 0xE816);
    EXPECT_EQ(GbTable::lookup(0xAA, 0xA1), 0xE000);
    EXPECT_EQ(GbTable::lookup(0xFE, 0xFE), 0xE4C5);
    EXPECT_EQ(GbTable::lookup(0x81, 0x7F), 0);
    EXPECT_EQ(GbTable::lookup(0x81, 0x30), 0);
    EXPECT_EQ(GbTable::lookup(0xFF, 0xA1), 0);
}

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
        {bytes({0x41, 0xE9}), u"text/plain; charset=us-ascii"_qs, u"A\uFFFD"_qs},
        {QByteArray("\xE4\xBD\xA0"), u"text/html; charset=big5"_qs, u"你"_qs},
        {QByteArray("a\xFF"), u"application/json; charset=utf-8"_qs, u"a\uFFFD"_qs},
        // A charset word without a value is no declaration: detection takes over.
        {QByteArray("plain"), u"text/html; charset"_qs, u"plain"_qs},
        {QByteArray("<meta charset=gbk>\xC4\xE3"), u"charset="_qs, u"<meta charset=gbk>你"_qs},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.body, c.contentType), c.expected) << c.contentType.toStdString();
}

TEST(DecodeBody, EmptyBodiesAndJson) {
    EXPECT_EQ(decode({}, u"charset"_qs), QString());
    EXPECT_EQ(decode({}), QString());
    EXPECT_THROW(decode("a\xFF", u"application/json"_qs), DecodeError);
    EXPECT_EQ(decode("{\"a\":\"\xE4\xBD\xA0\"}", u"application/json"_qs), u"{\"a\":\"你\"}"_qs);
    EXPECT_EQ(decode("a\xFF", u"APPLICATION/JSON"_qs), u"a\uFFFD"_qs);  // to detection, which finds no charset
}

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
        // The first non-ASCII byte before the declaration: the whole text's first declaration decides.
        {"a\xE9 b charset=\"ISO-8859-1\"", u"aé b charset=\"ISO-8859-1\""_qs},
        {"a\xC4\xE3 b charset=gbk", u"a你 b charset=gbk"_qs},
        {"\xE4\xBD\xA0 charset=utf-8", u"你 charset=utf-8"_qs},
        {"x-charset-list \xE4\xBD\xA0", u"x-charset-list 你"_qs},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.body), c.expected) << c.body.toStdString();
}

TEST(DecodeBody, WriteGbk) {
    const struct {
        QByteArray in;
        QString expected;
    } cases[] = {
        {bytes({'a', 0x81, 0x40, 'b'}), u"a丂b"_qs},
        {bytes({0x80, 0x41}), u"A"_qs},  // a stray high byte keeps the letter after it
        {bytes({0xFF, 0x41, 0x42}), u"AB"_qs},
        {bytes({0xC4, 0x0A, 0xC4, 0xE3}), u"\n你"_qs},
        {bytes({0xA1}), u"\u00A1"_qs},
        {bytes({'x', 0xA1}), u"x\u00A1"_qs},
        {bytes({0x81, 0x30, 0x81, 0x30}), u""_qs},  // four-byte sequences are skipped whole
        {bytes({0x81, 0x30, 0x81, 0x30, 'z'}), u"z"_qs},
        {bytes({0x81, 0x30, 'z'}), u"0z"_qs},
    };
    for (const auto& c : cases) {
        QString out = u">"_qs;
        DecodeBody::writeGbk(out, c.in);
        EXPECT_EQ(out, u">"_qs + c.expected) << c.in.toHex().toStdString();
    }
}
