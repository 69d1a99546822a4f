/*
 * Maps labels to encodings, finds the encoding a document declares, and turns bytes into UTF-16.
 * declaredIn takes a label from an XML declaration or a meta tag and passes it through forLabel, a
 * binary search in a sorted table. decodeInto picks the decoder: Qt for UTF-8 and UTF-16,
 * table-driven writers for GBK, gb18030, Big5 and the single-byte encodings, ICU for those named
 * in icuName. The writers fill room that written() made beforehand and return the end of what they
 * wrote. No decoder state survives a call, so a sequence cut between two calls is not joined.
 */
#include "utils/text_encoding.h"

#include "utils/gb_table.h"

#include <QLatin1StringView>
#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace TextEncoding {

namespace {

#include "utils/encoding_tables.inc"

constexpr bool isAsciiSpace(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' '; }
constexpr char asciiLower(char16_t c) { return char(c >= u'A' && c <= u'Z' ? c + 0x20 : c); }

// forLabel's binary search needs this order; a row added in the wrong place stops the build.
static_assert(std::is_sorted(std::begin(labelRows), std::end(labelRows),
                             [](const LabelRow& a, const LabelRow& b) { return a.label < b.label; }));
// nameOf indexes the names by the enum's value, so there must be one for each encoding.
static_assert(std::size(encodingNames) == encodingCount);

constexpr char16_t replacement = QChar::ReplacementCharacter;

// Moves `out` past what it wrote: two units for a code above U+FFFF, one otherwise.
void appendCode(char16_t*& out, char32_t code) {
    if (code > 0xFFFF) {
        *out++ = QChar::highSurrogate(code);
        *out++ = QChar::lowSurrogate(code);
    } else {
        *out++ = char16_t(code);
    }
}

// Decoders write into room made beforehand: none of them writes more UTF-16 units than it reads bytes,
// save Big5, whose two-byte codes give at most two units.
template <class Write>
void written(QString& out, qsizetype most, Write write) {
    // The text grows to the worst case, the writer fills raw memory without bounds checks, and the
    // unused rest is cut off. `most` must therefore be a true upper bound. One ASCII byte and one
    // two-byte GBK code reserve 3 units and keep 2.
    const qsizetype start = out.size();
    out.resize(start + most);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* end = write(begin);
    out.truncate(start + (end - begin));
}

// Position of every byte among the GB trail bytes, -1 for bytes that are none; one load per pair.
constexpr std::array<std::int16_t, 256> gbTrails = [] {
    std::array<std::int16_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = std::int16_t(GbTable::trailIndex(std::uint8_t(b)));
    return table;
}();

constexpr bool isDigit(std::uint8_t b) { return b >= 0x30 && b <= 0x39; }
constexpr bool isGbLead(std::uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// GBK and gb18030 share one decoder: two-byte codes by the table, four-byte codes of every plane, 0x80 for
// the euro sign as code page 936 has it.
char16_t* writeGb(char16_t* out, const std::uint8_t* in, qsizetype n) {
    const char16_t* table = GbTable::codes();
    qsizetype i = 0;
    while (i < n) {
        const std::uint8_t b = in[i];
        if (b < 0x80) {
            *out++ = b;
            ++i;
            continue;
        }
        // The common case first: a lead byte and a trail byte of a two-byte code.
        if (i + 1 < n && isGbLead(b)) {
            const int t = gbTrails[in[i + 1]];
            if (t >= 0) {
                // The table is laid out in rows, one for each lead byte from 0x81. A zero entry
                // means the pair has no code; control then falls to the branches below, which
                // decide how many bytes to drop.
                if (const char16_t code = table[(b - 0x81) * GbTable::trailCount + t]) {
                    *out++ = code;
                    i += 2;
                    continue;
                }
            }
        }
        if (b == 0x80) {
            *out++ = 0x20AC;
            ++i;
        } else if (b == 0xFF) {
            *out++ = replacement;
            ++i;
        } else if (i + 1 == n) {
            *out++ = b;  // a last lone lead byte stands for itself
            ++i;
        } else if (gbTrails[in[i + 1]] >= 0) {
            *out++ = replacement;  // a pair of no code; a trail byte that is ASCII is read anew
            i += in[i + 1] >= 0x80 ? 2 : 1;
        } else if (isDigit(in[i + 1]) && i + 3 < n && isGbLead(in[i + 2]) && isDigit(in[i + 3])) {
            // lookupFour is given only a pointer, so the condition above has to establish that
            // four bytes are there. A zero answer costs one U+FFFD for all four bytes.
            const char32_t code = GbTable::lookupFour(in + i);
            if (code)
                appendCode(out, code);
            else
                *out++ = replacement;
            i += 4;
        } else {
            *out++ = replacement;  // the lead goes; what follows it, a cut four-byte code's digit too, is read anew
            ++i;
        }
    }
    return out;
}

char16_t* writeBig5(char16_t* out, const std::uint8_t* in, qsizetype n) {
    qsizetype i = 0;
    while (i < n) {
        const std::uint8_t b = in[i];
        if (b < 0x80) {
            *out++ = b;
            ++i;
            continue;
        }
        // Unlike in writeGb, a lone last lead byte becomes U+FFFD here. The check also keeps the
        // read of in[i + 1] inside the input.
        if (b == 0x80 || b == 0xFF || i + 1 == n) {
            *out++ = replacement;
            ++i;
            continue;
        }
        const std::uint8_t t = in[i + 1];
        // Trail bytes come in two ranges with a gap, and the two offsets close it: 0x40 to 0x7E
        // give columns 0 to 62, 0xA1 to 0xFE give 63 to 156. That makes 157 columns in a row.
        const int offset = t < 0x7F ? 0x40 : 0x62;
        if ((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE)) {
            // For the bytes 0x88 0x62 this is 7 * 157 + 34 = 1133, the first of the special cases
            // below.
            const int pointer = (b - 0x81) * 157 + (t - offset);
            // Four codes stand for a letter and a combining mark.
            switch (pointer) {
                // `continue` belongs to the while loop, not to the switch, so these cases skip the
                // table lookup. Two units for two bytes still fit the room reserved.
                case 1133: *out++ = 0xCA, *out++ = 0x304, i += 2; continue;
                case 1135: *out++ = 0xCA, *out++ = 0x30C, i += 2; continue;
                case 1164: *out++ = 0xEA, *out++ = 0x304, i += 2; continue;
                case 1166: *out++ = 0xEA, *out++ = 0x30C, i += 2; continue;
                default: break;
            }
            // Pointers past the end of the table and zero entries both mean there is no character.
            if (const char32_t code = pointer < big5IndexSize ? big5Index[pointer] : 0) {
                appendCode(out, code);
                i += 2;
                continue;
            }
        }
        *out++ = replacement;
        // An ASCII trail byte is kept and read again as itself, so a broken pair cannot swallow a
        // quote or a "<".
        i += t < 0x80 ? 1 : 2;
    }
    return out;
}

// Null means that the encoding is not a single-byte one from the tables; decodeInto then turns to
// ICU.
const SingleByteTable* singleByteTable(Encoding encoding) {
    for (const SingleByteTable& table : singleByteTables)
        if (table.encoding == encoding) return &table;
    return nullptr;
}

// `high` holds the characters of bytes 0x80 to 0xFF, so byte 0x80 is at index 0. A zero entry
// marks a byte without a character.
char16_t* writeSingleByte(char16_t* out, const std::uint8_t* in, qsizetype n, const char16_t* high) {
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        *out++ = b < 0x80 ? char16_t(b) : high[b - 0x80] ? high[b - 0x80] : replacement;
    }
    return out;
}

// The encodings whose converter ICU has, under the name ICU gives it; ICU's own table for each was checked
// against the standard's index.
const char* icuName(Encoding encoding) {
    // decodeInto asks for a name only after its own cases and the single-byte tables, so an
    // encoding handled by neither needs an entry here.
    switch (encoding) {
        case Encoding::EucKr: return "windows-949";
        case Encoding::EucJp: return "EUC-JP";
        case Encoding::ShiftJis: return "Shift_JIS";
        case Encoding::Iso2022Jp: return "ISO-2022-JP";
        default: return nullptr;
    }
}

}  // namespace

std::optional<Encoding> forLabel(QStringView label) {
    qsizetype from = 0, to = label.size();
    while (from < to && isAsciiSpace(label[from].unicode())) ++from;
    while (to > from && isAsciiSpace(label[to - 1].unicode())) --to;
    // This check also keeps the writes into `lower` below within its 32 bytes.
    if (to - from > 32) return std::nullopt;  // longer than every label
    std::array<char, 32> lower{};
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = label[i].unicode();
        // Only ASCII letters are folded. Full Unicode folding would let the Kelvin sign pass for a
        // "k".
        if (c >= 0x80) return std::nullopt;
        lower[i - from] = asciiLower(c);
    }
    const std::string_view key(lower.data(), size_t(to - from));
    const auto found = std::lower_bound(std::begin(labelRows), std::end(labelRows), key,
                                        [](const LabelRow& row, std::string_view k) { return row.label < k; });
    // lower_bound finds the first row not less than the key, so a key in no row still lands on its
    // successor or on the end; only equality is a match.
    if (found == std::end(labelRows) || found->label != key) return std::nullopt;
    return found->encoding;
}

QString nameOf(Encoding encoding) { return QString::fromLatin1(encodingNames[int(encoding)]); }

std::optional<Mark> byteOrderMark(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return Mark{Encoding::Utf8, 3};
    if (bytes.startsWith("\xFF\xFE")) return Mark{Encoding::Utf16Le, 2};
    if (bytes.startsWith("\xFE\xFF")) return Mark{Encoding::Utf16Be, 2};
    return std::nullopt;
}

std::optional<QString> charsetIn(QStringView text) {
    constexpr QStringView word = u"charset";
    const auto space = [](QChar c) { return c.isSpace(); };
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0) return std::nullopt;
        // Moves on before the checks, because each failed candidate goes back to the top of the
        // loop; without this the same match would be found forever.
        from = at + 1;
        qsizetype i = at + word.size();
        while (i < text.size() && space(text[i])) ++i;
        // The word alone, as in running text, is no declaration; the search goes on behind it.
        if (i >= text.size() || text[i] != u'=') continue;
        ++i;
        while (i < text.size() && (space(text[i]) || text[i] == u'"' || text[i] == u'\'')) ++i;
        // For `charset = "GBK"; x` the name starts at the G and ends before the closing quote,
        // giving "gbk".
        const qsizetype start = i;
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == u'"' || c == u'\'' || c == u';' || c == u'>' || space(c)) break;
            ++i;
        }
        // An empty name, as in `charset="">`, does not end the search either.
        if (i > start) return text.mid(start, i - start).toString().toLower();
    }
}

namespace {

// The value of the pseudo-attribute `encoding` of an XML declaration that opens the document.
std::optional<QString> xmlDeclared(QLatin1StringView text) {
    // The match is exact and at the first byte: white space or a byte-order mark ahead of it means
    // no declaration.
    if (!text.startsWith(QLatin1StringView("<?xml"))) return std::nullopt;
    const qsizetype end = text.indexOf(QLatin1StringView("?>"));
    if (end < 0) return std::nullopt;
    // Searching only up to "?>" keeps an "encoding" in the document's body from being taken for
    // the declaration's.
    const QLatin1StringView declaration = text.first(end);
    const qsizetype at = declaration.indexOf(QLatin1StringView("encoding"));
    if (at < 0) return std::nullopt;
    // 8 is the length of "encoding".
    qsizetype i = at + 8;
    while (i < declaration.size() && isAsciiSpace(char16_t(declaration[i].unicode()))) ++i;
    if (i >= declaration.size() || declaration[i] != u'=') return std::nullopt;
    ++i;
    while (i < declaration.size() && isAsciiSpace(char16_t(declaration[i].unicode()))) ++i;
    if (i >= declaration.size() || (declaration[i] != u'"' && declaration[i] != u'\'')) return std::nullopt;
    const QChar quote = declaration[i];
    // Only the same kind of quote that opened the value closes it.
    const qsizetype close = declaration.indexOf(quote, i + 1);
    if (close < 0) return std::nullopt;
    return QString(declaration.sliced(i + 1, close - i - 1));
}

Encoding asDeclared(Encoding encoding) {
    if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) return Encoding::Utf8;
    if (encoding == Encoding::XUserDefined) return Encoding::Windows1252;
    return encoding;
}

}  // namespace

std::optional<Encoding> declaredIn(QByteArrayView bytes) {
    // A Latin-1 view makes one character of each byte without copying, so the ASCII markup can be
    // searched before the encoding is known.
    const QLatin1StringView text(bytes.data(), bytes.size());
    // A label that forLabel does not know is passed over, and the meta tags get their turn.
    if (const auto label = xmlDeclared(text))
        if (const auto encoding = forLabel(*label)) return asDeclared(*encoding);
    for (qsizetype at = text.indexOf(QLatin1StringView("<meta"), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QLatin1StringView("<meta"), at + 5, Qt::CaseInsensitive)) {
        const qsizetype after = at + 5;
        // Refuses longer names such as "metadata": white space, a slash or the end of the text
        // must follow "meta".
        if (after < text.size() && !isAsciiSpace(char16_t(text[after].unicode())) && text[after] != u'/') continue;
        // A tag that is never closed reaches to the end of the text.
        const qsizetype close = text.indexOf(u'>', after);
        const QLatin1StringView tag = text.sliced(after, (close < 0 ? text.size() : close) - after);
        if (const auto label = charsetIn(QString(tag)))
            if (const auto encoding = forLabel(*label)) return asDeclared(*encoding);
    }
    return std::nullopt;
}

void decodeInto(QString& out, QByteArrayView bytes, Encoding encoding) {
    // Without this, empty input in the Replacement encoding would yield a U+FFFD.
    if (bytes.isEmpty()) return;
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    switch (encoding) {
        case Encoding::Utf8: out += QString::fromUtf8(bytes); return;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            // ConvertInitialBom keeps a leading mark as U+FEFF, where the decoder would otherwise
            // drop it.
            out += QStringDecoder(encoding == Encoding::Utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                                  QStringConverter::Flag::ConvertInitialBom)
                       .decode(bytes);
            return;
        case Encoding::Gbk:
        case Encoding::Gb18030: written(out, n, [&](char16_t* to) { return writeGb(to, in, n); }); return;
        case Encoding::Big5: written(out, n, [&](char16_t* to) { return writeBig5(to, in, n); }); return;
        case Encoding::Replacement: out += QChar(replacement); return;  // the whole of it, as one character
        case Encoding::XUserDefined:
            // Bytes from 0x80 up go to private characters: 0x80 becomes U+F780 and 0xFF becomes
            // U+F7FF.
            written(out, n, [&](char16_t* to) {
                for (qsizetype i = 0; i < n; ++i)
                    *to++ = in[i] < 0x80 ? char16_t(in[i]) : char16_t(0xF780 + in[i] - 0x80);
                return to;
            });
            return;
        default: break;
    }
    if (const SingleByteTable* table = singleByteTable(encoding)) {
        written(out, n, [&](char16_t* to) { return writeSingleByte(to, in, n, table->codes); });
        return;
    }
    QStringDecoder decoder(icuName(encoding), QStringConverter::Flag::ConvertInitialBom);
    // Marks where the new text begins, so that the sweep below spares private characters `out`
    // already held, such as those x-user-defined produces.
    const qsizetype start = out.size();
    out += decoder.decode(bytes);
    // ICU gives the user-defined codes of windows-949 private characters, which the standard has not.
    if (encoding == Encoding::EucKr)
        for (qsizetype i = start; i < out.size(); ++i)
            if (out[i].unicode() >= 0xE000 && out[i].unicode() <= 0xF8FF) out[i] = QChar(replacement);
}

QString decode(QByteArrayView bytes, Encoding encoding) {
    QString out;
    decodeInto(out, bytes, encoding);
    return out;
}

}  // namespace TextEncoding
