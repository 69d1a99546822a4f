// One cookie as a Set-Cookie header gives it, and that header's parser.
#pragma once
#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>

class CookieFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MyCookie {
    QString name;
    QString value;                     // surrounding double quotes included when present
    std::optional<QDateTime> expires;  // UTC
    std::optional<qint64> maxAge;      // seconds
    std::optional<QString> domain;     // lower case
    std::optional<QString> path;       // lower case
    bool httpOnly = false;
    bool secure = false;

    // Accepts names and values with some characters that RFC 6265 forbids (a colon, a space, a comma).
    static MyCookie fromSetCookieValue(const QString& text);
    QString toString() const;

    bool operator==(const MyCookie&) const = default;
};

// The cookie-date algorithm of RFC 6265, 5.1.1.
QDateTime parseCookieDate(const QString& text);

// Several cookies folded into one header line come apart at the commas that start a new cookie;
// a comma inside an Expires date does not split.
QStringList splitSetCookie(const QString& text);

// The "cookie" header of a request: longer paths first, "; " between the cookies.
QString cookieHeader(std::vector<MyCookie> cookies);
