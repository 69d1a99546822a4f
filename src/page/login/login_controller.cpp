#include "page/login/login_controller.h"

#include "http/web_browser.h"
#include "utils/http_texts.h"
#include "utils/toast.h"
#include "utils/url_fix.h"

#include <QUrl>

LoginMobileController::LoginMobileController(SiteRule siteRule, QObject* parent)
    : QObject(parent), _siteRule(std::move(siteRule)) {}

void LoginMobileController::init() {
    try {
        _pageUrl = Utils::urlFix(_siteRule.loginUrl.value_or(QString()), _siteRule.host.value_or(QString()));
        _userAgent = Utils::getHttpHeadersValue(_siteRule.httpHeaders);
        if (_userAgent && _userAgent->isEmpty()) _userAgent.reset();
    } catch (const std::exception& error) {
        Utils::toast(QString::fromUtf8(error.what()));
        return;
    }
    _preparing = false;
    Q_EMIT preparingChanged(false);
}

void LoginMobileController::setSettled(bool settled) {
    _settled = settled;
    Q_EMIT settledChanged(settled);
}

Task<QString> LoginMobileController::getCookies() {
    co_return co_await whileAlive(this, WebBrowser::cookieText(QUrl(_pageUrl)));
}
