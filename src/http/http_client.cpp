/*
 * Runs HTTP requests through one path: get and post build RequestOptions and hand them to send,
 * which completes the headers, asks the cache, and on a miss fetches through MyAdapter, then saves
 * the answer's cookies and offers it to the cache. With WebViewOptions they go to WebViewFetch
 * instead and bypass send. Both stores live in static slots that are empty until initcacheStore
 * has run; until then send works without them.
 */
#include "http/http_client.h"

#include "http/cookie_jar.h"
#include "http/http_cache.h"
#include "http/my_adapter.h"
#include "platform/folders.h"
#include "utils/clock.h"

#include <QDebug>
#include <QDir>
#include <memory>

namespace HttpClient {

namespace {

std::unique_ptr<HttpCache>& cacheSlot() {
    static std::unique_ptr<HttpCache> cache;
    return cache;
}

std::unique_ptr<CookieJar>& jarSlot() {
    static std::unique_ptr<CookieJar> jar;
    return jar;
}

void saveCookies(const HttpResponse& response) {
    CookieJar* jar = cookieJar();
    if (!jar) return;
    std::vector<MyCookie> cookies;
    for (const QString& value : Headers::values(response.headers, u"set-cookie")) {
        for (const QString& piece : splitSetCookie(value)) {
            try {
                cookies.push_back(MyCookie::fromSetCookieValue(piece));
            } catch (const std::exception& error) {
                // One malformed cookie fails neither the response nor the other cookies.
                qDebug().noquote() << "Set-Cookie skipped:" << error.what();
            }
        }
    }
    if (cookies.empty()) return;
    // A relative final URL is completed from the request's URL, as the jar needs a host.
    const QUrl url = response.request.url.resolved(response.finalUrl);
    jar->save(url, cookies);
    if (response.statusCode >= 300 && response.statusCode <= 399)
        for (const QString& location : Headers::values(response.headers, u"location"))
            jar->save(response.finalUrl.resolved(QUrl(location)), cookies);
}

}  // namespace

CookieJar* cookieJar() { return jarSlot().get(); }
HttpCache* cacheStore() { return cacheSlot().get(); }

RequestOptions makeOptions(HeaderList headers, std::optional<int> cacheTime, bool h2) {
    RequestOptions options;
    options.headers = std::move(headers);
    // -1 makes HttpCache::serve skip the lookup, so a request reads the cache only when a time is
    // given.
    options.cacheTime = cacheTime.value_or(-1);
    options.h2 = h2;
    // Requests built here send only the cookies in their own headers; saveCookies still keeps
    // those of the answer when there is a jar.
    options.useCookieJar = false;
    return options;
}

Task<HttpResponse> send(RequestOptions options, bool switchNetworkAdapter) {
    if (options.hasBody() && !Headers::value(options.headers, u"content-type"))
        options.headers.append({u"content-type"_qs, u"application/json"_qs});
    if (options.useCookieJar && cookieJar()) {
        // Cookies already in the header are gathered together with the jar's, so neither set
        // overwrites the other.
        std::vector<MyCookie> cookies;
        for (const QString& piece : Headers::value(options.headers, u"cookie").value_or(QString()).split(u';')) {
            const QString trimmed = piece.trimmed();
            const qsizetype equals = trimmed.indexOf(u'=');
            // Pieces without a name are dropped: "flag" gives -1 and "=x" gives 0. The first
            // equals sign divides, so "a=b=c" is a with the value "b=c".
            if (equals <= 0) continue;
            MyCookie cookie;
            cookie.name = trimmed.left(equals);
            cookie.value = trimmed.mid(equals + 1);
            cookies.push_back(std::move(cookie));
        }
        for (const MyCookie& cookie : cookieJar()->load(options.url)) cookies.push_back(cookie);
        const QString header = cookieHeader(cookies);
        if (header.isEmpty())
            Headers::remove(options.headers, u"cookie");
        else
            Headers::set(options.headers, u"cookie"_qs, header);
    }
    options.requestSentDate = Clock::nowMs();
    // The lookup comes after the cookie and content-type headers are final, since cacheKey hashes
    // the headers: earlier, requests with different jar cookies would share one answer.
    if (HttpCache* cache = cacheStore()) {
        try {
            if (auto cached = cache->serve(options)) co_return std::move(*cached);
        } catch (const std::exception& error) {
            qDebug().noquote() << "HTTP cache lookup failed:" << error.what();
        }
    }

    MyAdapter adapter(switchNetworkAdapter);
    // options is moved away here; saveCookies and store work from response.request instead.
    HttpResponse response = co_await adapter.fetch(std::move(options));
    saveCookies(response);
    if (HttpCache* cache = cacheStore()) cache->store(response);
    co_return response;
}

Task<HttpResponse> get(QString url, HeaderList headers, std::optional<bool> switchNetworkAdapter, GetOptions options) {
    if (options.webview) co_return co_await WebViewFetch::request(url, std::move(headers), *options.webview);
    RequestOptions request = makeOptions(std::move(headers), options.cacheTime, options.h2);
    request.url = QUrl(url);
    request.followRedirects = !options.forbidRedirect.value_or(false);
    request.maxRedirects = 5;
    request.largestBody = options.largestBody;
    HttpResponse response = co_await send(std::move(request), switchNetworkAdapter.value_or(false));
    // Set after send, so the decoding is no part of the stored record and applies to cached
    // answers as well.
    if (options.responseDecode) response.responseDecode = options.responseDecode;
    co_return response;
}

// Text goes out as UTF-8 with no look at the headers, JSON through RequestOptions::bodyBytes, and
// any other kind gives an empty array.
QByteArray webViewBody(const HttpBody& data, const HeaderList& headers) {
    if (const auto* text = std::get_if<QString>(&data)) return text->toUtf8();
    if (!std::holds_alternative<JsonBody>(data)) return {};
    // Only under an explicit content type, as the form of the body depends on it.
    bool named = false;
    for (const auto& entry : headers) named = named || entry.first == u"content-type";
    if (!named) return {};
    RequestOptions options;
    options.headers = headers;
    options.body = data;
    return options.bodyBytes();
}

Task<HttpResponse> post(QString url, HttpBody data, int cacheTime, std::optional<bool> forbidRedirect, bool h2,
                        HeaderList headers, std::optional<QString> responseDecode,
                        std::optional<bool> switchNetworkAdapter, std::optional<WebViewOptions> webview) {
    if (webview) {
        std::optional<QByteArray> body;
        // No data leaves the body absent, while data that webViewBody does not turn into bytes
        // still gives a present, empty body.
        if (!std::holds_alternative<std::monostate>(data)) body = webViewBody(data, headers);
        co_return co_await WebViewFetch::request(url, std::move(headers), *webview, u"POST"_qs, std::move(body));
    }
    RequestOptions request = makeOptions(std::move(headers), cacheTime, h2);
    request.url = QUrl(url);
    request.method = u"POST"_qs;
    request.body = std::move(data);
    request.followRedirects = !forbidRedirect.value_or(false);
    request.maxRedirects = 5;
    HttpResponse response = co_await send(std::move(request), switchNetworkAdapter.value_or(false));
    if (responseDecode) response.responseDecode = responseDecode;
    co_return response;
}

Task<> initcacheStore() {
    const QString temporary = Folders::temporary();
    // A second call keeps the existing stores, so pointers handed out by cacheStore and cookieJar
    // stay valid.
    if (!cacheSlot()) {
        cacheSlot() = std::make_unique<HttpCache>(QDir(temporary + u"/httpCache"_qs).filePath(u"korvi_HttpCache"_qs));
        if (!jarSlot()) jarSlot() = std::make_unique<CookieJar>(temporary + u"/httpCookie"_qs);
    }
    co_return;
}

Task<> clearCacheStore() {
    try {
        // Both slots keep their objects: the cache opens again at its next use, and the jar goes
        // on empty.
        if (cacheStore()) cacheStore()->close();
        if (cookieJar()) cookieJar()->deleteAll();
    } catch (const std::exception& error) {
        qDebug().noquote() << "Clearing the HTTP stores failed:" << error.what();
    }
    co_return;
}

}  // namespace HttpClient
