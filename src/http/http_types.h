// Requests and responses of the HTTP layer, the same on every transport.
#pragma once
#include "utils/input_limits.h"
#include "utils/json.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <variant>

using HeaderList = QList<QPair<QString, QString>>;

namespace Headers {
// The first value under a name, compared without case.
std::optional<QString> value(const HeaderList& headers, QStringView name);
QStringList values(const HeaderList& headers, QStringView name);
void set(HeaderList& headers, const QString& name, const QString& value);  // replaces every entry of the name
void remove(HeaderList& headers, QStringView name);
}  // namespace Headers

// An object body, kept as its JSON text; it is sent as JSON or as a form.
struct JsonBody {
    QString json;
};
// A request body as rules give it: none, text, or an object; or bytes as they are (an upload).
using HttpBody = std::variant<std::monostate, QString, JsonBody, QByteArray>;

struct RequestOptions {
    QString method = QStringLiteral("GET");
    QUrl url;
    HeaderList headers;
    HttpBody body;
    int cacheTime = -1;  // seconds; -1 is no caching
    bool h2 = false;
    bool followRedirects = true;
    int maxRedirects = 5;
    bool useCookieJar = false;
    // Filled on the way: the first redirect of the chain and where it started.
    std::optional<QUrl> location;
    std::optional<QUrl> originalUrl;
    qint64 requestSentDate = 0;  // milliseconds since the epoch
    // Bounds of the whole transfer, every hop and the decompression included. A rule's request keeps
    // both: a body past largestBody (after decompression) fails and stops being read, and the chain
    // ends within the settings' total bound. A transfer of the user's own files may lift them.
    std::optional<qint64> largestBody = InputLimits::largestRuleData;
    bool totalBound = true;
    QDeadlineTimer deadline{QDeadlineTimer::Forever};  // set by the adapter at the first hop
    // Told as the body arrives: the bytes so far and the declared length, -1 when none was declared.
    std::function<void(qint64 received, qint64 total)> onProgress;

    bool hasBody() const { return !std::holds_alternative<std::monostate>(body); }
    // The body's bytes: text as UTF-8, an object as JSON when the content type is JSON, else as a form.
    QByteArray bodyBytes() const;
    // The body's text form: text itself, an object's JSON, "null" without a body.
    QString bodyText() const;
};

struct HttpResponse {
    int statusCode = 0;
    HeaderList headers;  // lower-case names; a repeated header keeps every value
    QByteArray body;
    RequestOptions request;
    QUrl finalUrl;  // after the redirects that were followed
    std::optional<QString> responseDecode;
    std::optional<QString> cacheKey;
    bool fromNetwork = false;
    bool webview = false;  // the body is the web view's text in UTF-8, not to be decoded by a charset

    std::optional<QString> header(QStringView name) const { return Headers::value(headers, name); }
};
