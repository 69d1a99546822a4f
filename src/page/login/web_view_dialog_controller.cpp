#include "page/login/web_view_dialog_controller.h"

#include "http/web_browser.h"
#include "utils/http_texts.h"
#include "utils/url_fix.h"

#include <QDebug>
#include <QUrl>

WebViewDialogController::WebViewDialogController(SiteRule siteRule, QString url, QObject* parent)
    : QObject(parent), _siteRule(std::move(siteRule)), _url(std::move(url)) {}

void WebViewDialogController::init() {
    try {
        _requestUrl = Utils::urlFix(_url, _siteRule.host.value_or(QString()));
        _userAgent = Utils::getHttpHeadersValue(_siteRule.httpHeaders);
    } catch (const std::exception& error) {
        qDebug().noquote() << "browser set-up:" << error.what();
    }
    _preparing = false;
    Q_EMIT preparingChanged(false);
}

void WebViewDialogController::onWebViewCreated() { _webView = true; }
void WebViewDialogController::onLoadStart() { setLoading(true); }
void WebViewDialogController::onLoadStop() { setLoading(false); }
void WebViewDialogController::onCloseRequested() { _webView = false; }

void WebViewDialogController::reLoad() {
    if (_webView) Q_EMIT reloadRequested();
}

void WebViewDialogController::setLoading(bool loading) {
    _loading = loading;
    Q_EMIT loadingChanged(loading);
}

Task<QString> WebViewDialogController::getCookies() {
    co_return co_await whileAlive(this, WebBrowser::cookieText(QUrl(_requestUrl)));
}
