/*
 * Decodes character references with a scan that copies the text between them and a reader that
 * takes one reference at an ampersand and reports how many characters it used. Names are found by
 * binary search in a sorted table, where the form with a semicolon and the form without are
 * different keys. Plain text loses its tags before decoding, so an encoded angle bracket stays
 * text and is not taken for a tag.
 */
#include "utils/html_entities.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace HtmlEntities {

namespace {

#include "utils/html_entities.inc"

// The binary search relies on this order; a row out of place stops the build instead of hiding
// names.
static_assert(std::is_sorted(std::begin(entityRows), std::end(entityRows),
                             [](const EntityRow& a, const EntityRow& b) { return a.name < b.name; }));

// The length of "CounterClockwiseContourIntegral;", the longest HTML name, with its semicolon.
constexpr qsizetype longestName = 32;

const EntityRow* find(std::string_view name) {
    const auto found = std::lower_bound(std::begin(entityRows), std::end(entityRows), name,
                                        [](const EntityRow& row, std::string_view key) { return row.name < key; });
    // The search gives the first row not below the name, which may be a neighbour, so equality is
    // checked too.
    return found != std::end(entityRows) && found->name == name ? &*found : nullptr;
}

// ASCII only, so that narrowing a matched character to char loses nothing.
bool isAlnum(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

// What windows-1252 makes of the bytes 0x80-0x9F, which numeric references in that range stand for.
constexpr std::array<char16_t, 32> c1 = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Replaces numbers that stand for no character first, then remaps the windows-1252 range: 150 is
// 0x96, entry 22 of the table, and gives U+2013.
void appendNumber(QString& out, char32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    else if (code >= 0x80 && code <= 0x9F)
        code = c1[code - 0x80];
    // Beyond the Basic Multilingual Plane a character takes two UTF-16 units: U+1F600 becomes D83D
    // DE00.
    if (code > 0xFFFF) {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    } else {
        out += QChar(char16_t(code));
    }
}

// The reference at `at` (an ampersand): how many characters it takes, 0 for none, with its text appended.
qsizetype reference(QStringView text, qsizetype at, QString& out) {
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == u'#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
        if (hex) ++i;
        const qsizetype digits = i;
        char32_t code = 0;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            int value = -1;
            if (c >= u'0' && c <= u'9')
                value = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                value = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                value = c - u'A' + 10;
            if (value < 0) break;
            // The cap is one past the last code point, so any run of digits stays within 32 bits,
            // and a capped number still ends as U+FFFD.
            code = std::min<char32_t>(code * (hex ? 16 : 10) + char32_t(value), 0x110000);
        }
        // Without a digit, as in "&#;" or "&#x", nothing is taken and the text stays as written.
        if (i == digits) return 0;
        // The semicolon of a numeric reference is optional, but is swallowed when present.
        if (i < text.size() && text[i] == u';') ++i;
        appendNumber(out, code);
        return i - at;
    }
    qsizetype end = i;
    while (end < text.size() && end - i < longestName && isAlnum(text[end])) ++end;
    if (end == i) return 0;
    std::array<char, longestName + 1> name{};
    for (qsizetype k = i; k < end; ++k) name[k - i] = char(text[k].unicode());
    // The whole name with its semicolon goes first; otherwise "&notin;" would be read as "&not"
    // followed by "in;".
    if (end < text.size() && text[end] == u';') {
        name[end - i] = ';';
        if (const EntityRow* row = find(std::string_view(name.data(), size_t(end - i + 1)))) {
            out += QStringView(row->text);
            return end + 1 - at;
        }
    }
    // The longest name that HTML also knows without its semicolon.
    for (qsizetype length = end - i; length > 0; --length)
        if (const EntityRow* row = find(std::string_view(name.data(), size_t(length)))) {
            out += QStringView(row->text);
            // The 1 is the ampersand: "&notit;" matches "not", takes 4 characters and leaves "it;"
            // as text.
            return 1 + length;
        }
    return 0;
}

}  // namespace

QString decode(QStringView text) {
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0) return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (; amp >= 0; amp = text.indexOf(u'&', amp + 1)) {
        if (amp < last) continue;
        QString piece;
        const qsizetype taken = reference(text, amp, piece);
        // `last` stays put here, so the unread ampersand is copied with the next stretch of text.
        if (!taken) continue;
        out += text.mid(last, amp - last);
        out += piece;
        last = amp + taken;
    }
    out += text.mid(last);
    return out;
}

QStringView named(QStringView nameWithSemicolon) {
    if (nameWithSemicolon.size() > longestName) return {};
    std::array<char, longestName> name{};
    for (qsizetype k = 0; k < nameWithSemicolon.size(); ++k) {
        const char16_t c = nameWithSemicolon[k].unicode();
        // Narrowing would turn U+016C into "l" and could match a wrong name.
        if (c >= 0x80) return {};
        name[k] = char(c);
    }
    const EntityRow* row = find(std::string_view(name.data(), size_t(nameWithSemicolon.size())));
    return row ? QStringView(row->text) : QStringView();
}

QString plainText(QStringView html) {
    QString text;
    text.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar next = i + 1 < html.size() ? html[i + 1] : QChar();
        // A "<" before a space, a digit or the end of the text is kept, as in "a < b".
        const bool opensTag = html[i] == u'<' && (next.isLetter() || next == u'/' || next == u'!' || next == u'?');
        // A tag that is not closed gives -1 as well, so its "<" is copied and the text after it
        // survives.
        const qsizetype close = opensTag ? html.indexOf(u'>', i) : -1;
        if (close < 0) {
            text += html[i];
            continue;
        }
        // The loop's own step then moves past the ">".
        i = close;
    }
    return decode(text);
}

}  // namespace HtmlEntities
