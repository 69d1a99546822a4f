#include "http/web_browser.h"

#include "http/web_view_fetch.h"
#include "platform/folders.h"
#include "utils/completion.h"

#include <QDebug>
#include <QDir>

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

Task<QString> cookieText(QUrl url) {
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
