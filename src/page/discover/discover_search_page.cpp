/*
 * Shows the discover tabs of one rule: the constructor creates the controller, the top bar and one
 * ResultView per tab in a stack that the tab bar switches. It stops early when the controller
 * failed or the rule has no discover rules, and then no views exist. login() opens the login page
 * and passes the cookie text it returns to the controller.
 */
#include "page/discover/discover_search_page.h"

#include "page/discover/discover_search_controller.h"
#include "page/discover/result_view.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/page_frame.h"
#include "widget/status_view.h"
#include "widget/tab_indicator.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

DiscoverSearchPage::DiscoverSearchPage(SiteRule siteRule, QWidget* parent)
    : Page(parent), _controller(new DiscoverSearchController(std::move(siteRule), std::nullopt, this)) {
    new AudioViewPage(this);  // the mini player lies over the page
    const SiteRule& rule = _controller->siteRule();
    const PageFrame frame = makePageFrame(this, rule.siteName.value_or(QString()));
    IconButton* search = frame.bar->addAction(QStringLiteral("search"), QStringLiteral("搜索"));
    IconButton* person = frame.bar->addAction(QStringLiteral("person"), QStringLiteral("登录"));
    // Reads the rule at click time, so a search page opened after a login gets the rule with the
    // new cookie.
    connect(search, &QAbstractButton::clicked, this, [this] {
        Navigator::main()->push(QStringLiteral("/discover/searchOnSite"),
                                {{QStringLiteral("siteRule"), QVariant::fromValue(_controller->siteRule())}});
    });
    connect(person, &QAbstractButton::clicked, this, [this] { launch(login()); });

    if (_controller->failed()) {
        // The lists cannot be built (the toast said why): the page goes.
        QTimer::singleShot(0, this, [this] {
            if (Navigator* navigator = Navigator::main()) navigator->close(this);
        });
        return;
    }
    // tabCount() cannot tell this case, since the controller keeps one list even without discover
    // rules.
    if (!_controller->hasDiscoverRules()) {
        auto* empty = new StatusView(this);
        empty->showEmpty(QStringLiteral("暂无数据"));
        frame.content->addWidget(empty, 1);
        return;
    }
    _pages = new QStackedWidget(this);
    if (_controller->tabCount() > 1) {
        _tabs = new QTabBar(this);
        _tabs->setExpanding(false);
        _tabs->setUsesScrollButtons(true);
        _tabs->setDrawBase(false);
        RoundTabIndicator::set(_tabs, {});
        for (int i = 0; i < _controller->tabCount(); ++i) _tabs->addTab(_controller->tabTitle(i));
        frame.content->addWidget(_tabs);
        // Tab and page share an index, so the views below have to be added in tab order.
        connect(_tabs, &QTabBar::currentChanged, _pages, &QStackedWidget::setCurrentIndex);
    }
    for (int i = 0; i < _controller->tabCount(); ++i) {
        auto* view = new ResultView(_controller, i, _pages);
        _views.push_back(view);
        _pages->addWidget(view);
    }
    frame.content->addWidget(_pages, 1);
}

// Gives null for an index out of range, and for every index when the constructor stopped early.
ResultView* DiscoverSearchPage::resultView(int tabIndex) const {
    return tabIndex >= 0 && tabIndex < int(_views.size()) ? _views[size_t(tabIndex)] : nullptr;
}

Task<> DiscoverSearchPage::login() {
    const SiteRule rule = _controller->siteRule();
    if (rule.loginUrl.value_or(QString()).isEmpty()) co_return;
    Navigator* navigator = Navigator::main();
    if (!navigator) co_return;
    const QVariant result = co_await whileAlive(
        this,
        navigator->pushForResult(QStringLiteral("/login"), {{QStringLiteral("siteRule"), QVariant::fromValue(rule)}}));
    // A login page closed without a result gives an empty string, which setLoginCookie ignores, so
    // the stored cookie stays.
    co_await whileAlive(this, _controller->setLoginCookie(result.toString()));
}
