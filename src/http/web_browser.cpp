#include "http/web_browser.h"

#include "http/web_view_fetch.h"
#include "platform/folders.h"
#include "utils/completion.h"

#include <QDebug>
#include <QDir>
#include <utility>

namespace WebBrowser {

namespace {

QString storageFolder() {
    return Folders::ensurePrivate(QDir(Folders::temporary()).filePath(QStringLiteral("webView")));
}

}  // namespace

std::unique_ptr<WebView::BrowserPage> createPage(std::optional<QString> userAgent,
                                                 WebView::BrowserCallbacks callbacks) {
    WebView::BrowserSettings settings;
    settings.storageFolder = storageFolder();
    settings.userAgent = userAgent.value_or(QString());
    return WebViewFetch::module().createBrowserPage(settings, std::move(callbacks));
}

namespace {
std::function<Task<QString>(QUrl)>& cookieQuery() {
    static std::function<Task<QString>(QUrl)> query;
    return query;
}
}  // namespace

CookieQueryOverride::CookieQueryOverride(std::function<Task<QString>(QUrl)> query)
    : _previous(std::exchange(cookieQuery(), std::move(query))) {}
CookieQueryOverride::~CookieQueryOverride() { cookieQuery() = std::move(_previous); }

Task<QString> cookieText(QUrl url) {
    if (cookieQuery()) co_return co_await cookieQuery()(std::move(url));
    Completion<QList<WebView::Cookie>> found;
    WebViewFetch::module().cookies(
        storageFolder(), url, [found](QList<WebView::Cookie> cookies) mutable { found.complete(std::move(cookies)); });
    co_return joinCookies(co_await found);
}

QString joinCookies(const QList<WebView::Cookie>& cookies) {
    QStringList items;
    for (const WebView::Cookie& cookie : cookies)
        items << QString::fromUtf8(cookie.name) + u'=' + QString::fromUtf8(cookie.value);
    return items.join(u';');
}

}  // namespace WebBrowser
