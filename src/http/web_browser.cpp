/*
 * Opens visible browser pages and reads the cookies they leave. Both go to the web view module
 * with the same storage folder, so a login made in a page shows up in the text that cookieText
 * returns. A replaceable query held in one function-local static can stand in for the module;
 * cookieText looks at it on each call and puts either source behind one Completion, raced against
 * a timer.
 */
#include "http/web_browser.h"

#include "http/http_settings.h"
#include "http/web_view_fetch.h"
#include "platform/folders.h"
#include "utils/completion.h"

#include <QDebug>
#include <QDir>
#include <QTimer>
#include <stdexcept>
#include <utility>

namespace WebBrowser {

namespace {

// Pages and cookie reads must both take their folder from here; with two different folders the
// cookies of a login would not be found.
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

// Overrides nest: each keeps the query it displaced and puts it back when destroyed, so they must
// end in the reverse order of their creation.
CookieQueryOverride::CookieQueryOverride(std::function<Task<QString>(QUrl)> query)
    : _previous(std::exchange(cookieQuery(), std::move(query))) {}
CookieQueryOverride::~CookieQueryOverride() { cookieQuery() = std::move(_previous); }

namespace {
// Runs detached from cookieText, so it takes the query and the address by value: the copy stays
// valid even if the override ends during the wait. Every exception goes into `answer`; none leaves
// the launched task.
Task<> forward(std::function<Task<QString>(QUrl)> query, QUrl url, Completion<QString> answer) {
    try {
        answer.complete(co_await query(std::move(url)));
    } catch (...) {
        answer.fail(std::current_exception());
    }
}
}  // namespace

Task<QString> cookieText(QUrl url) {
    Completion<QString> answer;
    if (cookieQuery()) {
        launch(forward(cookieQuery(), std::move(url), answer));
    } else {
        WebViewFetch::module().cookies(storageFolder(), url, [answer](QList<WebView::Cookie> cookies) mutable {
            answer.complete(joinCookies(cookies));
        });
    }
    // The web engine's store answers within a receive time-out, or the query fails: the page stays usable.
    QTimer timer;
    timer.setSingleShot(true);
    // Queued delivery runs the failure after the timer's own signal has ended, as the coroutine
    // that it resumes owns and destroys that timer.
    QObject::connect(
        &timer, &QTimer::timeout, QCoreApplication::instance(),
        [answer]() mutable { answer.fail(std::make_exception_ptr(std::runtime_error("读取 Cookie 超时"))); },
        Qt::QueuedConnection);
    timer.start(Http::settings().receiveTimeout);
    co_return co_await answer;
}

// Cookies a=1 and b=2 give "a=1;b=2". Nothing is escaped, so a value that holds "=" passes through
// as it is.
QString joinCookies(const QList<WebView::Cookie>& cookies) {
    QStringList items;
    for (const WebView::Cookie& cookie : cookies)
        items << QString::fromUtf8(cookie.name) + u'=' + QString::fromUtf8(cookie.value);
    return items.join(u';');
}

}  // namespace WebBrowser
