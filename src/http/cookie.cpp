/*
 * Parses Set-Cookie text into MyCookie values and writes cookies back as text. splitSetCookie cuts
 * a header that joins several cookies at commas, and fromSetCookieValue reads one such piece, with
 * parseCookieDate for its expiry. Malformed names, values, paths, dates or ages throw
 * CookieFormatError through fail, so a cookie is returned whole or not at all. cookieHeader goes
 * the other way and joins names and values for a request.
 */
#include "http/cookie.h"

#include <QLocale>
#include <QTimeZone>
#include <algorithm>

namespace {

[[noreturn]] void fail(const QString& message) { throw CookieFormatError(message.toStdString()); }

void validateName(const QString& name, const QString& text) {
    // Comma and colon are not in this list, so a name may hold them; spaces, control characters
    // and everything beyond ASCII fail the range test.
    static const QString separators = u"()<>@;\\\"/[]?={}"_qs;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (unit < 33 || unit > 126 || separators.contains(QChar(unit)))
            fail(u"Invalid character in cookie name, code unit: '%1' in %2 at %3"_qs.arg(unit).arg(text).arg(i));
    }
}

void validateValue(const QString& value, const QString& text) {
    qsizetype start = 0, end = value.size();
    // One pair of enclosing quotes is stepped over but stays part of the value; a quote anywhere
    // else fails, as in a"b.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') start = 1, end = value.size() - 1;
    for (qsizetype i = start; i < end; ++i) {
        const char16_t unit = value[i].unicode();
        if (!(unit == 32 || unit == 33 || (unit >= 35 && unit <= 126)))
            fail(u"Invalid character in cookie value, code unit: '%1' in %2 at %3"_qs.arg(unit).arg(text).arg(i));
    }
}

void validatePath(const QString& path) {
    for (const QChar c : path) {
        const char16_t unit = c.unicode();
        // The one printable ASCII character left out is 59, the ";" that ends an attribute.
        if (!((unit >= 32 && unit <= 58) || (unit >= 60 && unit <= 126)))
            fail(u"Invalid character in cookie path, code unit: '%1'"_qs.arg(unit));
    }
}

// The colon, 58, is no delimiter, so "07:28:00" stays one token, while "-" is one and
// "21-Oct-2026" falls into three.
bool isDelimiter(char16_t c) {
    return c == 9 || (c >= 32 && c <= 47) || (c >= 59 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126) ||
           c > 255;  // characters beyond Latin-1 end a token too
}

// Reads the digits at the front and ignores the rest: "21st" gives 21, and a token without leading
// digits gives 0.
int leadingNumber(const QString& token) {
    int value = 0, digits = 0;
    for (const QChar c : token) {
        // Nine digits at most: a tenth could overflow, and no part of a date has so many.
        if (!c.isDigit() || c.unicode() > 127 || digits == 9) break;
        value = value * 10 + (c.unicode() - u'0');
        ++digits;
    }
    return value;
}

}  // namespace

// Cuts the text into lower-case tokens and gives each to the first part still open that it fits.
// "Wed, 21 Oct 2026 07:28:00 GMT" yields day 21, month oct, year 2026 and the time; "wed" and
// "gmt" fit nothing and are passed over.
QDateTime parseCookieDate(const QString& text) {
    const auto bad = [&] { fail(u"Invalid cookie date "_qs + text); };
    QStringList tokens;
    for (qsizetype i = 0; i < text.size();) {
        while (i < text.size() && isDelimiter(text[i].unicode())) ++i;
        const qsizetype start = i;
        while (i < text.size() && !isDelimiter(text[i].unicode())) ++i;
        if (i > start) tokens << text.mid(start, i - start).toLower();
    }
    static const QStringList months = {u"jan"_qs, u"feb"_qs, u"mar"_qs, u"apr"_qs, u"may"_qs, u"jun"_qs,
                                       u"jul"_qs, u"aug"_qs, u"sep"_qs, u"oct"_qs, u"nov"_qs, u"dec"_qs};
    std::optional<QString> time, day, month, year;
    const auto digit = [](const QString& t, qsizetype i) {
        return i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9';
    };
    for (const QString& token : tokens) {
        // Time is tried before day, because "07:28:00" also starts with a digit and would
        // otherwise be taken as the day.
        if (!time && token.size() >= 5 && digit(token, 0) &&
            (token[1] == u':' || (digit(token, 1) && token[2] == u':'))) {
            time = token;
        } else if (!day && digit(token, 0)) {
            day = token;
        } else if (!month && token.size() >= 3 && months.contains(token.left(3))) {
            month = token.left(3);
        } else if (!year && token.size() >= 2 && digit(token, 0) && digit(token, 1)) {
            year = token;
        }
    }
    // bad() throws, so below this line all four parts are set.
    if (!time || !day || !month || !year) bad();
    int y = leadingNumber(*year);
    // Two-digit years are spread over two centuries: 94 becomes 1994 and 26 becomes 2026.
    // Four-digit years match neither range and stay.
    if (y >= 70 && y <= 99)
        y += 1900;
    else if (y >= 0 && y <= 69)
        y += 2000;
    if (y < 1601) bad();
    const int d = leadingNumber(*day);
    if (d < 1 || d > 31) bad();
    const QStringList parts = time->split(u':');
    // "07:28" is long enough to be taken as a time token and is refused here for its missing
    // seconds.
    if (parts.size() != 3) bad();
    for (const QString& part : parts)
        if (part.isEmpty() || !digit(part, 0)) bad();
    const int h = leadingNumber(parts[0]), m = leadingNumber(parts[1]), s = leadingNumber(parts[2]);
    if (h > 23 || m > 59 || s > 59) bad();
    const QDate date(y, int(months.indexOf(*month)) + 1, d);
    // Catches days that pass the 1 to 31 test but not the calendar, such as 30 February.
    if (!date.isValid()) bad();
    return QDateTime(date, QTime(h, m, s), Qt::UTC);
}

MyCookie MyCookie::fromSetCookieValue(const QString& text) {
    MyCookie cookie;
    const qsizetype equals = text.indexOf(u'=');
    const qsizetype firstSemicolon = text.indexOf(u';');
    // In "a; b=c" the "=" belongs to an attribute, so the cookie itself has no name and value
    // pair.
    if (equals < 0 || (firstSemicolon >= 0 && firstSemicolon < equals))
        fail(u"Failed to parse header value ["_qs + text + u"]"_qs);
    cookie.name = text.left(equals).trimmed();
    if (cookie.name.isEmpty()) fail(u"Failed to parse header value ["_qs + text + u"]"_qs);
    validateName(cookie.name, text);
    qsizetype at = equals + 1;
    qsizetype end = text.indexOf(u';', at);
    if (end < 0) end = text.size();
    // The value runs to the first ";", so further "=" signs belong to it: "a=b=c" gives the name
    // "a" and the value "b=c".
    cookie.value = text.mid(at, end - at).trimmed();
    validateValue(cookie.value, text);
    at = end;
    // At the top of each pass, at stands on a ";" or at the end of the text. An attribute without
    // "=" leaves value empty, which is how "Secure" and "HttpOnly" arrive.
    while (at < text.size()) {
        ++at;  // the ";"
        qsizetype stop = at;
        while (stop < text.size() && text[stop] != u'=' && text[stop] != u';') ++stop;
        const QString name = text.mid(at, stop - at).trimmed().toLower();
        QString value;
        at = stop;
        if (at < text.size() && text[at] == u'=') {
            ++at;
            stop = text.indexOf(u';', at);
            if (stop < 0) stop = text.size();
            value = text.mid(at, stop - at).trimmed().toLower();
            at = stop;
        }
        // A repeated attribute overwrites the earlier one, and names not tested here, such as
        // SameSite, are dropped.
        if (name == u"expires") {
            cookie.expires = parseCookieDate(value);
        } else if (name == u"max-age") {
            bool ok = false;
            const qint64 seconds = value.toLongLong(&ok);
            // Zero and negative ages are accepted; what is no 64-bit integer, an empty value
            // included, throws.
            if (!ok) fail(u"Invalid Max-Age "_qs + value);
            cookie.maxAge = seconds;
        } else if (name == u"domain") {
            cookie.domain = value;
        } else if (name == u"path") {
            validatePath(value);
            cookie.path = value;
        } else if (name == u"httponly") {
            cookie.httpOnly = true;
        } else if (name == u"secure") {
            cookie.secure = true;
        }
    }
    return cookie;
}

QString MyCookie::toString() const {
    QString out = name + u'=' + value;
    // The time is converted to UTC before the literal "GMT" is added, and the C locale keeps day
    // and month names in English.
    if (expires)
        out += u"; Expires="_qs + QLocale::c().toString(expires->toUTC(), u"ddd, dd MMM yyyy HH:mm:ss"_qs) + u" GMT"_qs;
    if (maxAge) out += u"; Max-Age="_qs + QString::number(*maxAge);
    if (domain) out += u"; Domain="_qs + *domain;
    if (path) out += u"; Path="_qs + *path;
    if (secure) out += u"; Secure"_qs;
    if (httpOnly) out += u"; HttpOnly"_qs;
    return out;
}

QStringList splitSetCookie(const QString& text) {
    QStringList pieces;
    // start marks where the current cookie begins, segment where its current attribute does; both
    // are needed to tell a comma within a date from one between cookies.
    qsizetype start = 0, segment = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u';') {
            segment = i + 1;
            continue;
        }
        if (c != u',') continue;
        // Inside "Expires=Wed, 21 Oct ..." the comma follows the weekday: no new cookie starts there.
        const QString attribute = text.mid(segment, i - segment).trimmed().toLower();
        // The digit test tells the two commas apart: "expires=wed" has none, so the date goes on,
        // while after "expires=wed, 21 oct 2026 07:28:00 gmt" a comma may start a new cookie.
        if (attribute.startsWith(u"expires=") &&
            std::none_of(attribute.begin(), attribute.end(), [](QChar ch) { return ch.isDigit(); }))
            continue;
        // A new cookie starts when a name and "=" follow before any ";".
        qsizetype j = i + 1;
        while (j < text.size() && text[j] == u' ') ++j;
        qsizetype k = j;
        while (k < text.size() && text[k] != u'=' && text[k] != u';' && text[k] != u',' && text[k] != u' ') ++k;
        // In "a=1, b=2" the comma is at 3, j is 5 and k stops at the "=" at 6, so the text is cut.
        // In "a=1,2; Path=/" k stops at the ";", and the comma stays in the value.
        if (k == j || k >= text.size() || text[k] != u'=') continue;
        pieces << text.mid(start, i - start);
        start = segment = i + 1;
    }
    pieces << text.mid(start);
    QStringList out;
    for (const QString& piece : pieces)
        if (!piece.trimmed().isEmpty()) out << piece.trimmed();
    return out;
}

QString cookieHeader(std::vector<MyCookie> cookies) {
    // Cookies without a path come first, then longer paths before shorter: "/docs/a", "/docs",
    // "/". Two without a path compare as equal, which std::sort needs for a valid order; it does
    // not promise to keep the input order of equals.
    std::sort(cookies.begin(), cookies.end(), [](const MyCookie& a, const MyCookie& b) {
        if (!a.path || !b.path) return !a.path && b.path;
        return a.path->size() > b.path->size();
    });
    QStringList parts;
    for (const MyCookie& cookie : cookies) parts << cookie.name + u'=' + cookie.value;
    return parts.join(u"; ");
}
