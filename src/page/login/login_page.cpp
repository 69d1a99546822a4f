#include "page/login/login_page.h"

#include "page/login/login_controller.h"
#include "page/login/reload_slot.h"
#include "page/login/web_page_view.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/page_frame.h"
#include "widget/status_view.h"

#include <QVBoxLayout>

LoginMobilePage::LoginMobilePage(SiteRule siteRule, QWidget* parent)
    : Page(parent),
      _controller(new LoginMobileController(std::move(siteRule), this)),
      _web(new WebPageView(this)),
      _done(makeButton(QStringLiteral("完成"), ButtonVariant::OnAppBar)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("登录"), false);
    frame.content->setContentsMargins(0, 0, 0, 0);
    frame.content->addWidget(_web, 1);
    frame.bar->setLeadingWidget(_done);
    auto* reload = new IconButton(QStringLiteral("refresh"), QStringLiteral("刷新"), nullptr, ColorRole::OnAppBar);
    auto* slot = new ReloadSlot(reload, new Spinner(nullptr, 20));
    frame.bar->addWidget(slot);

    connect(_done, &QPushButton::clicked, this, &LoginMobilePage::finish);
    connect(reload, &QAbstractButton::clicked, this, [this] {
        _web->reload();
        _controller->setSettled(false);  // the indicator shows before the page reports its load
    });
    connect(_web, &WebPageView::loadStarted, _controller, [this] { _controller->setSettled(false); });
    connect(_web, &WebPageView::loadFinished, _controller, [this] { _controller->setSettled(true); });
    slot->setLoading(true);
    connect(_controller, &LoginMobileController::settledChanged, slot,
            [slot](bool settled) { slot->setLoading(!settled); });
    connect(_controller, &LoginMobileController::preparingChanged, this, [this](bool preparing) {
        if (!preparing && !_web->open(_controller->userAgent(), _controller->pageUrl())) _controller->setSettled(true);
    });
    _controller->init();
}

void LoginMobilePage::finish() {
    _done->setEnabled(false);
    launch(returnCookies());
}

Task<> LoginMobilePage::returnCookies() {
    QString cookies;
    try {
        cookies = co_await whileAlive(this, _controller->getCookies());
    } catch (const std::exception& error) {
        // "完成" tries again; the user is never held on the page.
        ++_failures;
        _done->setEnabled(true);
        Utils::toast(QStringLiteral("错误!") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (Navigator* navigator = Navigator::main()) navigator->close(this, cookies);
}
