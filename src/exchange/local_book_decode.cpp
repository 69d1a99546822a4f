#include "exchange/local_book_decode.h"

#include "utils/gb_table.h"
#include "utils/text_encoding.h"

#include <QFile>
#include <QStringDecoder>
#include <optional>
#include <stdexcept>
#include <vector>

namespace AutoDecode {

namespace {

// How much of the file past its first non-ASCII byte the judgement reads.
constexpr qsizetype judged = qsizetype(64) * 1024;

constexpr char16_t euro = 0x20AC;  // the byte 0x80 of code page 936

bool continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

const std::uint8_t* data(const QByteArray& bytes) { return reinterpret_cast<const std::uint8_t*>(bytes.constData()); }

// How many characters a reading found, and how many faults.
struct Tally {
    qsizetype characters = 0;
    qsizetype faults = 0;
};

// Length of the well-formed UTF-8 sequence at `i`, 0 for a fault; -1 when the sequence runs past `end`.
int utf8Length(const std::uint8_t* in, qsizetype i, qsizetype end) {
    const std::uint8_t byte = in[i];
    const int length = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || byte < 0xC2 || byte > 0xF4) return 0;
    for (int k = 1; k < length; ++k) {
        if (i + k >= end) return -1;
        if (!continuation(in[i + k])) return 0;
    }
    return length;
}

// The length of the GB18030 code at `i` and its character (0 for a fault, of length 1); -1 when the code
// runs past `end`.
std::pair<int, char32_t> gbCode(const std::uint8_t* in, qsizetype i, qsizetype end) {
    const std::uint8_t lead = in[i];
    if (lead == 0x80) return {1, euro};
    if (lead == 0xFF) return {1, 0};
    if (i + 1 >= end) return {-1, 0};
    if (const char16_t code = GbTable::lookup(lead, in[i + 1])) return {2, code};
    if (in[i + 1] >= 0x30 && in[i + 1] <= 0x39) {
        if (i + 3 >= end) return {-1, 0};
        if (GbTable::isFourByte(in + i))
            if (const char32_t code = GbTable::lookupFour(in + i)) return {4, code};
    }
    return {1, 0};
}

// Both readings of the stretch from `from`, up to the judged length; a sequence cut by the end of the
// stretch is not counted, one cut by the end of the file is a fault.
std::pair<Tally, Tally> tallies(const QByteArray& bytes, qsizetype from) {
    const std::uint8_t* in = data(bytes);
    const qsizetype end = std::min(bytes.size(), from + judged);
    const bool whole = end == bytes.size();
    Tally utf, gb;
    for (qsizetype i = from; i < end;) {
        if (in[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8Length(in, i, end);
        if (length < 0 && !whole) break;
        if (length > 0) {
            ++utf.characters;
            i += length;
        } else {
            ++utf.faults;
            ++i;
        }
    }
    for (qsizetype i = from; i < end;) {
        if (in[i] < 0x80) {
            ++i;
            continue;
        }
        const auto [length, code] = gbCode(in, i, end);
        if (length < 0 && !whole) break;
        if (length > 0 && code) {
            ++gb.characters;
            i += length;
        } else {
            ++gb.faults;
            ++i;
        }
    }
    return {utf, gb};
}

// UTF-8 when it has no faults, or no larger a share of them than GB18030; a tie goes to UTF-8, whose
// well-formed sequences seldom happen by chance.
bool judgedUtf8(const QByteArray& bytes, qsizetype from) {
    const auto [utf, gb] = tallies(bytes, from);
    if (utf.faults == 0) return true;
    if (gb.faults == 0) return false;
    return utf.faults * (gb.characters + gb.faults) <= gb.faults * (utf.characters + utf.faults);
}

// Whether a UTF-16 code unit is of the kind Chinese text is made of: ideographs, kana, CJK and full-width
// punctuation, general punctuation, and printable ASCII with its line ends.
bool textLike(char16_t unit) {
    return (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0x3000 && unit <= 0x30FF) ||
           (unit >= 0xFF00 && unit <= 0xFFEF) || (unit >= 0x2000 && unit <= 0x206F) || (unit >= 0x20 && unit < 0x7F) ||
           unit == u'\n' || unit == u'\r' || unit == u'\t';
}

// The byte order of a UTF-16 text without a mark, from its start: zero bytes, which text in UTF-8 or GBK
// never holds, standing on one side of the byte pairs (the high halves of ASCII characters). Text that is
// almost all Chinese has few of them: it is UTF-16 when it is no UTF-8 and nearly every unit of one byte
// order is of the kind such text is made of, which GBK or UTF-8 bytes read as UTF-16 never are.
std::optional<QStringConverter::Encoding> unmarkedUtf16(const QByteArray& bytes) {
    const qsizetype start = std::min(bytes.size(), qsizetype(4096)) & ~qsizetype(1);
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i < start; ++i)
        if (bytes[i] == 0) ++(i % 2 ? odd : even);
    const qsizetype pairs = start / 2;
    if (pairs < 2) return std::nullopt;
    QStringDecoder strict(QStringConverter::Utf8);
    const QString probe = strict.decode(QByteArrayView(bytes).first(start - std::min<qsizetype>(start, 3)));
    if (strict.hasError()) {
        qsizetype little = 0, big = 0;
        const auto* in = data(bytes);
        for (qsizetype i = 0; i < start; i += 2) {
            little += textLike(char16_t(in[i] | in[i + 1] << 8));
            big += textLike(char16_t(in[i] << 8 | in[i + 1]));
        }
        const auto nearlyAll = [pairs](qsizetype mine, qsizetype other) {
            return mine * 10 >= pairs * 9 && mine > other;
        };
        if (nearlyAll(little, big)) return QStringConverter::Utf16LE;
        if (nearlyAll(big, little)) return QStringConverter::Utf16BE;
    }
    // Zeros on the other side come from characters such as 一 (U+4E00), which are fewer than ASCII's.
    const auto leads = [pairs](qsizetype mine, qsizetype other) { return mine * 16 >= pairs && mine > other; };
    if (leads(odd, even)) return QStringConverter::Utf16LE;
    if (leads(even, odd)) return QStringConverter::Utf16BE;
    return std::nullopt;
}

// The characters most Chinese text is made of: the first levels of GB 2312 and of Big5 (the 3,755 and
// 5,401 characters in most use), with CJK and full-width punctuation.
bool common(char16_t c) {
    static const std::vector<bool> set = [] {
        std::vector<bool> marks(0x10000);
        QByteArray gb, big5;
        for (int lead = 0xB0; lead <= 0xD7; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail) gb.append(char(lead)).append(char(trail));
        for (int lead = 0xA4; lead <= 0xC6; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail)
                if (trail <= 0x7E || trail >= 0xA1) big5.append(char(lead)).append(char(trail));
        for (const QChar c : TextEncoding::decode(gb, TextEncoding::Encoding::Gb18030) +
                                 TextEncoding::decode(big5, TextEncoding::Encoding::Big5))
            marks[c.unicode()] = true;
        for (char16_t p = 0x3000; p <= 0x303F; ++p) marks[p] = true;
        for (char16_t p = 0xFF00; p <= 0xFFEF; ++p) marks[p] = true;
        marks[QChar::ReplacementCharacter] = false;
        return marks;
    }();
    return set[c];
}

// How well a reading of Chinese text fits: the share of its characters beyond ASCII that are common, less
// the share that are faults.
double fit(const QString& text) {
    qsizetype characters = 0, score = 0;
    for (const QChar c : text) {
        if (c.unicode() < 0x80) continue;
        ++characters;
        if (c == QChar::ReplacementCharacter)
            --score;
        else if (common(c.unicode()))
            ++score;
    }
    return characters ? double(score) / double(characters) : 0;
}

// GB18030 and Big5 both read nearly any pair of high bytes, so the one whose reading holds more of the
// common characters wins; a tie goes to GB18030.
TextEncoding::Encoding chineseOf(const QByteArray& bytes, qsizetype from) {
    const QByteArrayView sample = QByteArrayView(bytes).sliced(from, std::min(bytes.size() - from, judged));
    const double gb = fit(TextEncoding::decode(sample, TextEncoding::Encoding::Gb18030));
    const double big5 = fit(TextEncoding::decode(sample, TextEncoding::Encoding::Big5));
    return big5 > gb ? TextEncoding::Encoding::Big5 : TextEncoding::Encoding::Gb18030;
}

}  // namespace

QString utf8(const QByteArray& bytes) {
    // A byte-order mark is kept as the character U+FEFF.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString autoReadBytes(const QByteArray& bytes) {
    if (bytes.size() > 3 && bytes.startsWith("\xEF\xBB\xBF")) return utf8(bytes);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes[0] == '\xFF' ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (const auto order = unmarkedUtf16(bytes)) return QStringDecoder(*order).decode(bytes);
    qsizetype first = 0;
    while (first < bytes.size() && std::uint8_t(bytes[first]) < 0x80) ++first;
    if (first == bytes.size()) return QString::fromLatin1(bytes);
    const QString ascii = QString::fromLatin1(bytes.left(first));
    const QByteArray rest = bytes.mid(first);
    return ascii + (judgedUtf8(bytes, first) ? utf8(rest) : TextEncoding::decode(rest, chineseOf(bytes, first)));
}

QString autoReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法读取文件: %1").arg(file.errorString()).toStdString());
    return autoReadBytes(file.readAll());
}

}  // namespace AutoDecode
