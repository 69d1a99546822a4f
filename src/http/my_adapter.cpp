/*
 * Sends a request through one of up to three transports and follows redirects hop by hop,
 * adjusting headers and method in between. fetch() runs the loop and calls send() for each hop;
 * send() picks the transport and records request and response in the shared log while that is
 * open. The proxy is read once, on construction, and holds for the whole chain.
 */
#include "http/my_adapter.h"

#include "http/companion_transport.h"
#include "http/http_failure.h"
#include "http/http_settings.h"
#include "http/qt_transport.h"
#include "utils/http_log.h"

namespace {

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// Hosts of one site: the same, or one a subdomain of the other.
bool related(const QUrl& a, const QUrl& b) {
    const QString x = a.host().toLower(), y = b.host().toLower();
    // The dot keeps "notsite.com" apart from "site.com". Two subdomains of one parent, such as
    // "a.site.com" and "b.site.com", are not related.
    return x == y || x.endsWith(u'.' + y) || y.endsWith(u'.' + x);
}

}  // namespace

MyAdapter::MyAdapter(bool switchNetworkAdapter) : _switchNetworkAdapter(switchNetworkAdapter) {
    const QString proxyText = Http::settings().proxy;
    std::optional<ProxyAddress> proxy;
    try {
        // An unreadable proxy text is rethrown as HttpRequestFailure, the type that fetch() also
        // throws for a bad address or redirect.
        proxy = parseProxyText(proxyText);
    } catch (const ProxyTextError& error) {
        throw HttpRequestFailure(HttpRequestFailure::Kind::Other, QString::fromUtf8(error.what()));
    }
    _platform = std::make_unique<QtTransport>(false, proxy);
    _http2 = std::make_unique<QtTransport>(true, proxy);
    if (_switchNetworkAdapter)
        _companion = std::make_unique<CompanionTransport>(proxyText.trimmed().isEmpty() ? std::nullopt
                                                                                        : std::optional(proxyText));
}

Transport& MyAdapter::transportFor(const RequestOptions& options) {
    // The companion, when present, takes every request, whatever its scheme or h2 wish. Otherwise
    // h2 counts for https alone.
    if (_companion) return *_companion;
    if (options.url.scheme().toLower() != u"https") return *_platform;
    return options.h2 ? *_http2 : *_platform;
}

Task<TransportResponse> MyAdapter::send(RequestOptions options) {
    HttpLog& log = httpLog();
    if (log.open) {
        QString method = options.method;
        if (options.hasBody()) method += u"\n\nhttpParams:\n\n"_qs + options.bodyText();
        log.urls.push_back({{options.url.toString(), method}});
        HttpLog::TextMap headers;
        // Credentials never reach the log that the rule debugger shows.
        for (const auto& [name, value] : options.headers) {
            const bool secret = name.compare(u"authorization", Qt::CaseInsensitive) == 0 ||
                                name.compare(u"proxy-authorization", Qt::CaseInsensitive) == 0;
            headers.emplace_back(name, secret ? u"***"_qs : value);
        }
        log.requestHeaders.push_back(std::move(headers));
    }
    TransportResponse response = co_await transportFor(options).fetch(options);
    if (log.open) {
        HttpLog::TextMap headers;
        for (const auto& [name, value] : response.headers) {
            // Repeated names are joined into the first one's value with no separator: "a" and "b"
            // are logged as "ab".
            const auto it =
                std::find_if(headers.begin(), headers.end(), [&](const auto& e) { return e.first == name; });
            if (it == headers.end())
                headers.emplace_back(name, value);
            else
                it->second += value;
        }
        log.responseHeaders.push_back(std::move(headers));
        log.statusCodes.push_back(response.statusCode);
    }
    co_return response;
}

Task<HttpResponse> MyAdapter::fetch(RequestOptions options) {
    if (!isWebScheme(options.url))
        throw HttpRequestFailure(HttpRequestFailure::Kind::Other,
                                 options.url.toString().isEmpty()
                                     ? u"请求地址为空"_qs
                                     : u"只支持 http 和 https 地址: "_qs + options.url.toString());
    // Set before the loop and copied into hop, so the whole chain shares one time budget instead
    // of starting anew at each redirect.
    if (options.totalBound && options.deadline.isForever())
        options.deadline = QDeadlineTimer(Http::settings().totalTimeout());
    // hop changes with each redirect, while options keeps the caller's request for the result.
    RequestOptions hop = options;
    int remaining = options.maxRedirects;
    while (true) {
        TransportResponse response = co_await send(hop);
        const int status = response.statusCode;
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!options.followRedirects || !redirect) {
            HttpResponse out;
            out.statusCode = status;
            out.headers = std::move(response.headers);
            out.body = std::move(response.body);
            out.finalUrl = hop.url;
            out.request = std::move(options);
            co_return out;
        }
        // A chain longer than the limit is a loop, or as good as one: it has no answer to give.
        if (remaining <= 0)
            throw HttpRequestFailure(
                HttpRequestFailure::Kind::BadResponse,
                QStringLiteral("重定向超过 %1 次: ").arg(options.maxRedirects) + hop.url.toString());
        const auto location = Headers::value(response.headers, u"location");
        if (!location)
            throw HttpRequestFailure(HttpRequestFailure::Kind::BadResponse,
                                     u"重定向缺少 location: "_qs + hop.url.toString());
        // A relative location such as "/b" is resolved against the current hop, not the first
        // address. The scheme is checked again because a redirect may name any.
        const QUrl target = hop.url.resolved(QUrl(*location));
        if (!isWebScheme(target))
            throw HttpRequestFailure(HttpRequestFailure::Kind::Other,
                                     u"只支持 http 和 https 地址: "_qs + target.toString());
        // Later redirects leave these two fields alone, so they describe the first one.
        if (!options.location) {
            options.location = target;
            options.originalUrl = hop.url;
        }
        // Credentials stay with their site; a 303 asks for the target with GET.
        if (!related(hop.url, target)) {
            Headers::remove(hop.headers, u"cookie");
            Headers::remove(hop.headers, u"authorization");
        }
        // HEAD stays HEAD. The body's headers go with it, since they would describe content no
        // longer sent. The other redirect statuses resend method and body unchanged.
        if (status == 303 && hop.method.toUpper() != u"HEAD") {
            hop.method = u"GET"_qs;
            hop.body = std::monostate{};
            Headers::remove(hop.headers, u"content-type");
            Headers::remove(hop.headers, u"content-length");
        }
        hop.url = target;
        --remaining;
    }
}
