/*
 * Splits a content text at the first "@@", takes the header object off each half and then resolves
 * both addresses against the host. Parsing neither checks the scheme nor filters headers;
 * isNetworkStream() and safeHeaders() do that for whoever opens the result.
 */
#include "media/video_address.h"

#include "api/analyze_url.h"
#include "api/script/js_engine.h"

#include <QRegularExpression>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace VideoAddresses {

namespace {

// Takes a trailing header object off `part`; the headers join `headers` unless a name is there already.
QString takeHeaders(const QString& part, HeaderList& headers) {
    // The greedy match runs to the last closing brace, so nested objects stay whole.
    static const QRegularExpression pattern(QStringLiteral(",(\\{.*\\})"));
    const QRegularExpressionMatch match = pattern.match(part);
    if (!match.hasMatch()) return part.trimmed();
    const auto json = nlohmann::ordered_json::parse(match.captured(1).toStdString(), nullptr, false);
    // Text that only looks like headers, such as ",{a}", stays part of the address.
    if (json.is_discarded() || !json.is_object()) return part.trimmed();
    for (const auto& [name, value] : KorviJsEngine::convertHeaders(json)) {
        const bool known = std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
            return header.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        // The picture's part is read first, so its "Referer" wins over a "referer" of the audio
        // part.
        if (!known) headers.append({name, value});
    }
    return part.left(match.capturedStart()).trimmed();
}

}  // namespace

VideoAddress parse(const QString& text, const QString& host) {
    VideoAddress address;
    const qsizetype split = text.indexOf(QStringLiteral("@@"));
    const QString picture = split < 0 ? text : text.left(split);
    address.url = takeHeaders(picture, address.headers);
    if (split >= 0) {
        const QString audio = takeHeaders(text.mid(split + 2), address.headers);
        // "address@@" with nothing after it leaves the audio track unset rather than empty.
        if (!audio.isEmpty()) address.audioUrl = audio;
    }
    if (!host.isEmpty()) {
        if (!address.url.isEmpty()) address.url = AnalyzeUrl::urlFix(address.url, host);
        if (address.audioUrl) address.audioUrl = AnalyzeUrl::urlFix(*address.audioUrl, host);
    }
    return address;
}

bool isNetworkStream(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty();
}

HeaderList safeHeaders(const HeaderList& headers) {
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    HeaderList safe;
    // A bad header is dropped whole, not mended: "X Y" fails for its space.
    for (const auto& [name, value] : headers)
        if (token.match(name).hasMatch() && !value.contains(u'\r') && !value.contains(u'\n') && !value.contains(u'\0'))
            safe.append({name, value});
    return safe;
}

QString breakable(const QString& text) {
    QString out;
    // Room for the separators: "abc" becomes 5 characters.
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0) out += QChar(0x200B);
        out += text[i];
    }
    return out;
}

}  // namespace VideoAddresses
