// Global search as a person does it: the rules of the sample site imported, the search tab of the home
// screen, a book searched on every site, both novel sources answering, and a hit opened.
#include "journey.h"

#include "database/site_rule_manage.h"
#include "page/search/global_search_controller.h"
#include "page/search/global_search_page.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "widget/navigation.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/work_list_view.h"

#include "library.h"

#include <QApplication>
#include <QLineEdit>
#include <nlohmann/json.hpp>

namespace {

class SearchJourney : public Journey {
protected:
    SearchJourney() { site.start(); }

    void importRules() {
        std::vector<SiteRule> rules;
        for (const QString& id : SampleSite::ruleIds())
            rules.push_back(SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(id)))));
        runTask(SiteRuleManage::updateAll(std::move(rules)));
    }

    GlobalSearchPage* searchPage() const {
        for (auto* page : _shell->findChildren<GlobalSearchPage*>())
            if (page->isVisible()) return page;
        return nullptr;
    }

    // Records what "/detail" is opened with, until the detail page itself is there.
    void watchDetail() {
        if (navigator()->hasRoute(QStringLiteral("/detail"))) return;
        navigator()->addRoute(QStringLiteral("/detail"), [this](const QVariantMap& arguments) {
            detailOpened.append(arguments);
            return new Page;
        });
    }

    SampleSite site;
    QList<QVariantMap> detailOpened;
};

}  // namespace

TEST_F(SearchJourney, ABookSearchedOnEverySiteComesFromBothNovelSourcesAndOpens) {
    launch();
    importRules();  // after the home screen stands: rules are read for each search
    watchDetail();
    openTab(QStringLiteral("搜索"));
    ASSERT_TRUE(waitUntil([this] { return searchPage() != nullptr; }));
    GlobalSearchPage* page = searchPage();
    EXPECT_EQ(navigator()->currentRouteName(), QStringLiteral("/appinit"));  // a home tab
    EXPECT_TRUE(find<QWidget>(QStringLiteral("搜索设置(已选6个规则)")));

    // The tab opens with the cursor in its box: what is typed is the keyword.
    const QString title = Sample::library().books.at(1).title;
    ASSERT_EQ(QApplication::focusWidget(), page->searchBox());
    QTest::keyClicks(QApplication::focusWidget(), u"x"_qs);
    EXPECT_EQ(page->searchBox()->text(), u"x"_qs);
    page->searchBox()->setText(title);
    QTest::keyClick(page->searchBox(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->controller()->progress() == 1.0; }, 20000));
    QStringList sources;
    for (const SearchResultItem& hit : page->controller()->filteredResults())
        if (hit.searchItem->name == title) sources << hit.siteRule->siteId.value_or(QString());
    EXPECT_TRUE(sources.contains(QStringLiteral("sample-novel")));
    EXPECT_TRUE(sources.contains(QStringLiteral("sample-novel-api")));

    WorkListView* list = page->resultList();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->model()->rowCount() > 0; }));
    const auto first = page->controller()->filteredResults().front();
    click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == QStringLiteral("/detail"); }));
    if (!detailOpened.isEmpty()) {
        EXPECT_EQ(RouteArguments::work(detailOpened.front()), first.searchItem);
        EXPECT_EQ(RouteArguments::rule(detailOpened.front()).siteId, first.siteRule->siteId);
    }
}

TEST_F(SearchJourney, TheNarrowSearchTabOpensThePageThatCancelCloses) {
    launch();
    importRules();
    _shell->resize(420, 800);
    ASSERT_TRUE(waitUntil([this] {
        auto* bar = _shell->findChild<NavigationBar*>();
        return bar && bar->isVisible() && bar->width() < 500;
    }));
    openTab(QStringLiteral("搜索"));
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == QStringLiteral("/globalSearch"); }));
    GlobalSearchPage* page = searchPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(QApplication::focusWidget(), page->searchBox());
    page->searchBox()->setText(Sample::library().books.at(0).title);
    QTest::keyClick(page->searchBox(), Qt::Key_Return);
    // "取消" in mid-search closes the page; the answers still on their way are dropped.
    ASSERT_TRUE(waitUntil([page] { return page->controller()->isSearching(); }));
    clickText(QStringLiteral("取消"));
    EXPECT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == QStringLiteral("/appinit"); }));
    EXPECT_TRUE(waitUntil([] { return GlobalSearchController::searchPool().freeSlots() == 3; }, 20000));
}
