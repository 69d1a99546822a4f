// Visible web pages from the web view module, and the cookie text that they leave in its shared profile.
#pragma once
#include "modules/web_view/web_view_interface.h"
#include "utils/task.h"

#include <functional>
#include <memory>
#include <optional>

namespace WebBrowser {

// A page for the login page and the browser dialog, in the profile that every visible page shares.
// `userAgent` absent or empty: the engine's own. Throws when the module cannot be loaded.
std::unique_ptr<WebView::BrowserPage> createPage(std::optional<QString> userAgent, WebView::BrowserCallbacks callbacks);

// The cookies that the shared profile holds for `url`, each as "name=value", joined by ";". Never
// fails: without a web view there are none, and the empty text comes back.
Task<QString> cookieText(QUrl url);

// While alive, cookieText answers through `query`: tests make it fail, or wait, at will.
class CookieQueryOverride {
public:
    explicit CookieQueryOverride(std::function<Task<QString>(QUrl)> query);
    ~CookieQueryOverride();
    CookieQueryOverride(const CookieQueryOverride&) = delete;
    CookieQueryOverride& operator=(const CookieQueryOverride&) = delete;

private:
    std::function<Task<QString>(QUrl)> _previous;
};

// Name and value joined by "=", the pairs by ";" without blanks; none give the empty text.
QString joinCookies(const QList<WebView::Cookie>& cookies);

}  // namespace WebBrowser
