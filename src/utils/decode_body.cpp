#include "utils/decode_body.h"

#include "utils/gb_table.h"

#include <QStringDecoder>
#include <array>

namespace {

enum class Codec { Utf8, Latin1, Ascii, Gbk, Named };

constexpr std::array latin1Names = {u"iso_8859-1:1987", u"iso-ir-100", u"iso_8859-1", u"iso-8859-1", u"latin1", u"l1",
                                    u"ibm819",          u"cp819",      u"csisolatin1"};
constexpr std::array asciiNames = {
    u"iso-ir-6", u"ansi_x3.4-1968", u"ansi_x3.4-1986", u"iso_646.irv:1991", u"iso646-us", u"us-ascii",
    u"us",       u"ibm367",         u"cp367",          u"csascii",          u"ascii"};

template <class Names>
bool listed(const Names& names, const QString& name) {
    return std::any_of(names.begin(), names.end(), [&](const char16_t* entry) { return name == QStringView(entry); });
}

bool isUtf8Name(const QString& name) { return name.contains(u"utf8") || name.contains(u"utf-8") || name == u"csutf8"; }

// A name of the GB family, Latin-1 or US-ASCII decodes by the table; a UTF-8 name, or one that no converter
// knows, as UTF-8; any other name (Big5, Shift_JIS, EUC-KR, windows-1252, ISO-8859-x, UTF-16, ...) by the
// converter of that name.
Codec codecFor(const QString& name) {
    if (name.contains(u"gb")) return Codec::Gbk;
    if (listed(latin1Names, name)) return Codec::Latin1;
    if (listed(asciiNames, name)) return Codec::Ascii;
    if (isUtf8Name(name)) return Codec::Utf8;
    return QStringDecoder(name.toLatin1().constData()).isValid() ? Codec::Named : Codec::Utf8;
}

QString lenientAscii(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = std::uint8_t(c) < 0x80 ? QChar(char16_t(c)) : QChar(QChar::ReplacementCharacter);
    return text;
}

void append(QString& buffer, QByteArrayView bytes, const QString& name) {
    switch (codecFor(name)) {
        case Codec::Gbk: DecodeBody::writeGbk(buffer, bytes); break;
        case Codec::Latin1: buffer += QString::fromLatin1(bytes); break;
        case Codec::Ascii: buffer += lenientAscii(bytes); break;
        case Codec::Utf8: buffer += QString::fromUtf8(bytes); break;
        case Codec::Named: buffer += QStringDecoder(name.toLatin1().constData()).decode(bytes); break;
    }
}

bool isSpace(QChar c) { return c.isSpace(); }

}  // namespace

std::optional<QString> DecodeBody::declaredCharset(QStringView text) {
    // charset\s*=[\s"']*([^"';\s>]+), case-insensitive, first match
    constexpr QStringView word = u"charset";
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0) return std::nullopt;
        from = at + 1;
        qsizetype i = at + word.size();
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != u'=') continue;
        ++i;
        while (i < text.size() && (isSpace(text[i]) || text[i] == u'"' || text[i] == u'\'')) ++i;
        const qsizetype start = i;
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == u'"' || c == u'\'' || c == u';' || c == u'>' || isSpace(c)) break;
            ++i;
        }
        if (i > start) return text.mid(start, i - start).toString().toLower();
    }
}

namespace {
// Position of every byte among the trail bytes, -1 for bytes that are none; one load per pair.
constexpr std::array<std::int16_t, 256> trailIndices = [] {
    std::array<std::int16_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = std::int16_t(GbTable::trailIndex(std::uint8_t(b)));
    return table;
}();

bool isDigit(std::uint8_t b) { return b >= 0x30 && b <= 0x39; }
}  // namespace

void DecodeBody::writeGbk(QString& buffer, QByteArrayView bytes) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    const qsizetype start = buffer.size();
    buffer.resize(start + n);  // never more characters than bytes
    char16_t* const begin = reinterpret_cast<char16_t*>(buffer.data()) + start;
    char16_t* out = begin;
    const char16_t* table = GbTable::codes();
    qsizetype i = 0;
    while (i < n - 1) {
        const std::uint8_t b = in[i];
        if (b < 0x80) {
            *out++ = b;
            ++i;
            continue;
        }
        const std::uint8_t next = in[i + 1];
        const int t = trailIndices[next];
        // 0x80 and 0xff lead nothing: a stray high byte, and the byte after it is read on its own.
        const bool lead = b != 0x80 && b != 0xff;
        if (lead && t >= 0) {
            *out++ = table[(b - 0x81) * GbTable::trailCount + t];
            i += 2;
        } else if (lead && isDigit(next) && i + 3 < n && GbTable::isFourByte(in + i)) {
            if (const char32_t code = GbTable::lookupFour(in + i)) {
                if (code > 0xFFFF) {
                    *out++ = QChar::highSurrogate(code);
                    *out++ = QChar::lowSurrogate(code);
                } else {
                    *out++ = char16_t(code);
                }
            }
            i += 4;
        } else {
            ++i;
        }
    }
    if (i == n - 1) *out++ = in[i];
    buffer.truncate(start + (out - begin));
}

QString DecodeBody::decode(QByteArrayView bytes, const std::optional<QString>& contentType) const {
    if (bytes.isEmpty()) return {};
    if (contentType) {
        // A charset word without a value counts as no declaration.
        if (const auto name = declaredCharset(*contentType)) {
            QString text;
            append(text, bytes, *name);
            return text;
        }
        if (contentType->contains(u"json")) {
            QStringDecoder decoder(QStringConverter::Utf8);
            QString text = decoder(bytes);
            if (decoder.hasError()) throw DecodeError("响应不是有效的 UTF-8 文本");
            return text;
        }
    }
    return autoDecode(bytes);
}

QString DecodeBody::autoDecode(QByteArrayView bytes) const {
    // A byte-order mark wins over whatever the page declares, as browsers have it.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(bytes[0] == '\xFF' ? QStringConverter::Utf16LE : QStringConverter::Utf16BE)
            .decode(bytes.sliced(2));
    qsizetype headLength = 0;
    while (headLength < bytes.size() && std::uint8_t(bytes[headLength]) < 0x80) ++headLength;
    QString text = QString::fromLatin1(bytes.first(headLength));
    const QByteArrayView rest = bytes.sliced(headLength);

    qsizetype lead = 0;
    while (lead < text.size() && (text[lead] == u' ' || (text[lead] >= u'\t' && text[lead] <= u'\r'))) ++lead;
    if (lead < text.size() && (text[lead] == u'{' || text[lead] == u'[')) {
        text += QString::fromUtf8(rest);
        return text;
    }

    std::optional<QString> name = declaredCharset(text);
    if (!name) {
        QString whole = text + QString::fromUtf8(rest);
        name = declaredCharset(whole);
        if (!name || name->contains(u"utf8") || name->contains(u"utf-8")) return whole;
    }
    // A page cannot declare UTF-16 in its own ASCII text: browsers read such a page as UTF-8.
    if (name->startsWith(u"utf-16") || name->startsWith(u"utf16")) name = u"utf-8"_qs;
    append(text, rest, *name);
    return text;
}
