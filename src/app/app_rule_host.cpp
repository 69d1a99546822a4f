/*
 * Runs the captcha and browser dialogs that scripts ask for, over the navigator's current page or
 * over the navigator itself when it has none, and returns their results as Json; without a
 * navigator, HostUnavailable is thrown before a dialog starts.
 */
#include "app/app_rule_host.h"

#include "page/login/browser_dialog.h"
#include "page/login/captcha_dialog.h"
#include "widget/navigator.h"

#include <nlohmann/json.hpp>

namespace {

// Over the page on top of the main navigator.
QWidget* dialogHost() {
    Navigator* navigator = Navigator::main();
    if (!navigator) throw HostUnavailable("没有可用的窗口");
    return navigator->currentPage() ? navigator->currentPage() : navigator;
}

}  // namespace

Task<Json> AppRuleHost::verificationCode(SiteRule, QString image, QString title) {
    co_return co_await VerificationCodeView::run(dialogHost(), std::move(image), std::move(title));
}

Task<Json> AppRuleHost::browser(SiteRule site, QString url, QString code) {
    std::optional<QString> jsCode;
    // An empty script becomes nullopt, so the dialog is told there is none.
    if (!code.isEmpty()) jsCode = std::move(code);
    const QString cookies =
        co_await WebViewDialog::run(dialogHost(), std::move(site), std::move(url), std::move(jsCode));
    co_return Json(toStd(cookies));
}
