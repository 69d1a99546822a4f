// The HTTP client of rule requests: cookies saved, answers cached, transports chosen, web-view pages loaded.
#pragma once
#include "http/http_types.h"
#include "http/web_view_fetch.h"
#include "utils/task.h"

class CookieJar;
class HttpCache;

namespace HttpClient {

struct GetOptions {
    std::optional<int> cacheTime;  // seconds; none or -1: no caching
    std::optional<bool> forbidRedirect;
    bool h2 = false;
    std::optional<QString> responseDecode;
    std::optional<WebViewOptions> webview;              // present: the page loads in the web view
    qint64 largestBody = InputLimits::largestRuleData;  // a longer answer fails, on every transport
};

Task<HttpResponse> get(QString url, HeaderList headers, std::optional<bool> switchNetworkAdapter,
                       GetOptions options = {});
Task<HttpResponse> post(QString url, HttpBody data, int cacheTime, std::optional<bool> forbidRedirect, bool h2,
                        HeaderList headers, std::optional<QString> responseDecode,
                        std::optional<bool> switchNetworkAdapter, std::optional<WebViewOptions> webview);

RequestOptions makeOptions(HeaderList headers, std::optional<int> cacheTime, bool h2);

// One request through the interceptors (content type, cookies, cache) and the transports.
Task<HttpResponse> send(RequestOptions options, bool switchNetworkAdapter = false);

// Start-up: opens the cache store and the cookie jar in the temporary folder, once per process.
Task<> initcacheStore();
// The "My" tab: closes the cache store and deletes every cookie. Never fails.
Task<> clearCacheStore();

CookieJar* cookieJar();
HttpCache* cacheStore();

// The bytes that the web view posts: text as UTF-8; an object as JSON or as a form, by the content type.
QByteArray webViewBody(const HttpBody& data, const HeaderList& headers);

}  // namespace HttpClient
