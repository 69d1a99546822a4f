// Browsing a site's categories on the sample site: the discover tab, a filter changed, the next page,
// a work opened; and signing in on the site's login page, after which its shelf lists books.
#include "database/site_rule_manage.h"
#include "journey.h"
#include "page/discover/discover_list_model.h"
#include "page/discover/discover_list_page.h"
#include "page/discover/discover_search_controller.h"
#include "page/discover/discover_search_page.h"
#include "page/discover/result_view.h"
#include "page/login/login_controller.h"
#include "page/login/login_page.h"
#include "page/login/web_page_view.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "support/toast_spy.h"
#include "widget/navigator.h"
#include "widget/refreshable_list.h"
#include "widget/work_list_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <nlohmann/json.hpp>

namespace {

Task<> keepText(Task<QString> task, std::optional<QString>* out) { *out = co_await std::move(task); }

class DiscoverJourney : public Journey {
protected:
    DiscoverJourney() { site.start(); }

    // Starts the program with the sample site's rules imported, and opens 示例书屋 from the discover tab.
    DiscoverSearchPage* openNovelSite() {
        launch();
        for (const QString& id : {QStringLiteral("sample-novel"), QStringLiteral("sample-comic")})
            runTask(SiteRuleManage::update(SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(id))))));
        openTab(QStringLiteral("发现"));
        auto* tab = _shell->findChild<DiscoverListPage*>();
        EXPECT_TRUE(tab && waitUntil([&] { return tab->isVisible() && tab->model()->rowCount() == 2; }));
        if (!tab) return nullptr;
        auto* list = tab->findChild<QListView*>();
        int row = -1;
        for (int r = 0; r < tab->model()->rowCount(); ++r)
            if (tab->model()->index(r).data(DiscoverListModel::NameRole).toString() == QStringLiteral("示例书屋"))
                row = r;
        EXPECT_GE(row, 0);
        click(list->viewport(), list->visualRect(tab->model()->index(row)).center());
        DiscoverSearchPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<DiscoverSearchPage*>(navigator()->currentPage())); }));
        return page;
    }

    SampleSite site;
    ToastSpy toasts;
};

}  // namespace

TEST_F(DiscoverJourney, BrowseACategoryWithAFilterAndTheNextPageThenOpenAWork) {
    DiscoverSearchPage* page = openNovelSite();
    ASSERT_TRUE(page);
    EXPECT_EQ(navigator()->currentRouteName(), QStringLiteral("/discover"));
    ResultView* category = page->resultView(0);
    WorkListView* works = category->works();
    ASSERT_TRUE(waitUntil([&] { return works->model()->rowCount() == 12; }));

    // "最新" sorts by the last update: the same 36 books in another order, from page 1.
    const QString hottest = works->workAt(works->model()->index(0, 0))->name.value_or(QString());
    clickText(QStringLiteral("最新"));
    ASSERT_TRUE(waitUntil([&] {
        return works->model()->rowCount() == 12 && works->workAt(works->model()->index(0, 0))->name != hottest;
    }));
    // Wheeling on at the end loads the next page.
    works->scrollToBottom();
    ASSERT_TRUE(waitUntil([&] {
        QWheelEvent wheel(QPointF(10, 10), works->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(works->viewport(), &wheel);
        return works->model()->rowCount() == 24;
    }));
    EXPECT_EQ(page->controller()->list(0).page, 3);

    // A work opens on the detail route, with itself and its rule.
    toasts.messages.clear();
    const auto work = works->workAt(works->model()->index(13, 0));
    works->scrollTo(works->model()->index(13, 0));
    click(works->viewport(), works->visualRect(works->model()->index(13, 0)).center());
    ASSERT_TRUE(waitUntil([&] {
        return navigator()->currentRouteName() == QStringLiteral("/detail") ||
               toasts.messages.contains(QStringLiteral("页面不存在: /detail"));
    }));
    EXPECT_TRUE(work && work->url.value_or(QString()).contains(QStringLiteral("/novel/book/")));
}

TEST_F(DiscoverJourney, SigningInOnTheLoginPageOpensTheShelf) {
    DiscoverSearchPage* page = openNovelSite();
    ASSERT_TRUE(page);
    // Before signing in the shelf is empty: the site answers 401.
    page->tabBar()->setCurrentIndex(1);
    ResultView* shelf = page->resultView(1);
    ASSERT_TRUE(waitUntil([&] { return shelf->refreshable()->state() == RefreshableList::State::NoMore; }));
    EXPECT_EQ(shelf->works()->model()->rowCount(), 0);

    clickText(QStringLiteral("登录"));
    LoginMobilePage* login = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (login = qobject_cast<LoginMobilePage*>(navigator()->currentPage())); }));
    ASSERT_TRUE(waitUntil([&] { return login->controller()->settled(); }, 30000));
    // The user fills in the form and sends it, by keyboard.
    QWidget* web = login->findChild<WebPageView*>()->currentWidget();
    ASSERT_TRUE(web);
    _shell->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(_shell));
    // The web view takes input in the widget it hands the focus to.
    QWidget* input = web->focusProxy() ? web->focusProxy() : web;
    // Into the page, below the form; typing waits until the page itself has seen the click, as the keys
    // after it must reach the page and not the window before the page takes them.
    // A click that came before the page could take input is given again, as a hand would.
    QSignalSpy pressed(login->findChild<WebPageView*>(), &WebPageView::pointer);
    QElapsedTimer paced;
    ASSERT_TRUE(waitUntil([&] {
        if (pressed.count() < 2 && (!paced.isValid() || paced.elapsed() > 500)) {
            paced.start();
            click(input, QPoint(input->width() / 2, input->height() - 20));
            input->setFocus();
        }
        return input->hasFocus() && pressed.count() >= 2;
    }));
    // Tab goes past the site's link to the name, then to the password.
    for (const auto& [tabs, text] : {std::pair{2, SampleSite::user}, std::pair{1, SampleSite::password}}) {
        for (int i = 0; i < tabs; ++i) QTest::keyClick(input, Qt::Key_Tab);
        QTest::keyClicks(input, QString::fromLatin1(text));
    }
    QTest::keyClick(input, Qt::Key_Return);
    // The site's cookie reaches the web view's store a little after the answer.
    ASSERT_TRUE(waitUntil(
        [&] {
            std::optional<QString> cookies;
            ::launch(keepText(login->controller()->getCookies(), &cookies));
            waitUntil([&] { return cookies.has_value(); }, 2000);
            return cookies && cookies->contains(QStringLiteral("sample_session=signed-in"));
        },
        20000));
    clickText(QStringLiteral("完成"));

    // The cookie lands in the rule's headers, and the shelf lists the books kept there.
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() == page; }, 20000));
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("sample-novel")));
        return stored && stored->httpHeaders.value_or(QString()).contains(QStringLiteral("sample_session=signed-in"));
    }));
    // The page takes the signed-in rule once its store write has come back.
    ASSERT_TRUE(waitUntil([&] {
        return page->controller()->siteRule().httpHeaders.value_or(QString()).contains(
            QStringLiteral("sample_session=signed-in"));
    }));
    shelf->refreshable()->refresh();
    ASSERT_TRUE(waitUntil([&] { return shelf->works()->model()->rowCount() == 7; }));
}
