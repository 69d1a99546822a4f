#include "page/login/browser_dialog.h"

#include "page/login/header_title.h"
#include "page/login/reload_slot.h"
#include "page/login/web_page_view.h"
#include "page/login/web_view_dialog_controller.h"
#include "utils/toast.h"
#include "widget/buttons.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

WebViewDialog::WebViewDialog(QWidget* host, SiteRule siteRule, QString url, std::optional<QString> jsCode)
    : Dialog(host, QString()),
      _controller(new WebViewDialogController(std::move(siteRule), std::move(url), this)),
      _jsCode(std::move(jsCode)),
      _web(new WebPageView(this)),
      _done(makeButton(QStringLiteral("完成"), ButtonVariant::Filled, this)) {
    setDismissible(false);  // the script always receives a text
    layout()->setContentsMargins(2 * Theme::unit, Theme::unit, 2 * Theme::unit, 2 * Theme::unit);
    layout()->setSpacing(Theme::unit);
    setPlacement([](const QRect& window, const QWidget&) { return window.adjusted(20, 56, -20, -56); });

    auto* header = new QHBoxLayout;
    header->setContentsMargins(Theme::unit, 0, 0, 0);
    header->setSpacing(Theme::unit);
    QLabel* title = makeHeaderTitle(QStringLiteral("浏览器"), this);
    auto* reload = new IconButton(QStringLiteral("refresh"), QStringLiteral("刷新"));
    auto* slot = new ReloadSlot(reload, new Spinner(nullptr, 20), this);
    header->addWidget(title, 1);
    header->addWidget(slot);
    header->addWidget(_done);
    body()->addLayout(header);
    body()->addWidget(_web, 1);

    connect(_done, &QPushButton::clicked, this, &WebViewDialog::finish);
    connect(reload, &QAbstractButton::clicked, _controller, &WebViewDialogController::reLoad);
    connect(_controller, &WebViewDialogController::reloadRequested, _web, &WebPageView::reload);
    connect(_web, &WebPageView::loadStarted, _controller, &WebViewDialogController::onLoadStart);
    connect(_web, &WebPageView::loadFinished, _controller, &WebViewDialogController::onLoadStop);
    connect(_web, &WebPageView::closeRequested, _controller, &WebViewDialogController::onCloseRequested);
    slot->setLoading(true);
    connect(_controller, &WebViewDialogController::loadingChanged, slot, &ReloadSlot::setLoading);
    connect(_controller, &WebViewDialogController::preparingChanged, this, [this](bool preparing) {
        if (preparing) return;
        if (_web->open(_controller->userAgent(), _controller->requestUrl()))
            _controller->onWebViewCreated();
        else
            _controller->onLoadStop();
    });
    _controller->init();
}

WebViewDialog::~WebViewDialog() = default;

Task<QString> WebViewDialog::run(QWidget* host, SiteRule siteRule, QString url, std::optional<QString> jsCode) {
    auto* dialog = new WebViewDialog(host, std::move(siteRule), std::move(url), std::move(jsCode));
    const std::shared_ptr<QString> result = dialog->result();
    co_await dialog->exec();
    co_return *result;
}

void WebViewDialog::finish() {
    _done->setEnabled(false);
    launch(returnCookies());
}

Task<> WebViewDialog::returnCookies() {
    try {
        *_result = co_await whileAlive(this, _controller->getCookies());
    } catch (const std::exception& error) {
        // "完成" tries again; after a second failure Esc closes the dialog too, with the empty text.
        if (++_failures >= 2) setDismissible(true);
        _done->setEnabled(true);
        Utils::toast(QStringLiteral("错误!") + QString::fromUtf8(error.what()));
        co_return;
    }
    done(1);
}
