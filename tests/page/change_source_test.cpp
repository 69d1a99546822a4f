// Change of source against sample sites: the other source's candidates of a work, the chosen one returned
// through the route, the rules it never searches, and a page closed while its searches run.
#include "page/search/change_source_controller.h"
#include "page/search/change_source_page.h"
#include "page/search/search_status_line.h"

#include "api/api_from_rule.h"
#include "search_fixture.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <QTest>

namespace {

class ChangeSourceTest : public SearchPages {
protected:
    ChangeSourceTest() { ChangeSourceController::setStartDelay(std::chrono::milliseconds(0)); }
    ~ChangeSourceTest() override { ChangeSourceController::setStartDelay(std::chrono::milliseconds(1000)); }

    // The work as the page source finds it.
    static std::shared_ptr<SearchItem> workOf(const SiteRule& rule, const QString& title) {
        const WorksResult found = runTask(APIFromRule(rule).search(title, 1));
        EXPECT_TRUE(found.data && !found.data->empty());
        for (const SearchItem& work : found.data.value_or(std::vector<SearchItem>{}))
            if (work.name == title) return std::make_shared<SearchItem>(work);
        return std::make_shared<SearchItem>();
    }
};

}  // namespace

TEST_F(ChangeSourceTest, ThePageListsTheOtherSourcesCandidatesAndReturnsTheChosenOne) {
    SampleSite& site = startSite();
    SampleSite& other = startSite();
    other.setDown(true);
    const SiteRule page = ruleOf(site, "sample-novel");
    SiteRule disabled = ruleOf(site, "sample-novel-api", QStringLiteral("-off"));
    disabled.enable = false;
    store({page, ruleOf(site, "sample-novel-api"), ruleOf(other, "sample-novel-api", QStringLiteral("-down")),
           ruleOf(site, "sample-comic"), disabled});
    const auto work = workOf(page, book(2).title);
    work->siteType.reset();  // a work that lost its type takes its rule's

    Navigator navigator;
    Navigator::setMain(&navigator);
    navigator.addRoute(QStringLiteral("/detail/changeSource"), [](const QVariantMap& arguments) {
        return new ChangeSourcePage(RouteArguments::work(arguments));
    });
    navigator.setRoot(new QWidget, QStringLiteral("/detail"));
    navigator.resize(420, 800);
    navigator.show();
    std::optional<QVariant> result;
    launch([](Navigator* n, std::shared_ptr<SearchItem> w, std::optional<QVariant>* out) -> Task<> {
        *out = co_await n->pushForResult(QStringLiteral("/detail/changeSource"),
                                         {{QStringLiteral("searchItem"), QVariant::fromValue(w)}});
    }(&navigator, work, &result));
    auto* opened = qobject_cast<ChangeSourcePage*>(navigator.currentPage());
    ASSERT_TRUE(opened);
    ChangeSourceController* controller = opened->controller();
    EXPECT_EQ(work->siteType, SiteType::novel);
    // Only the other novel sources: not the work's own site, not the comic, not a disabled rule.
    ASSERT_EQ(controller->useSiteRules().size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return controller->progress() == 1.0; }));
    EXPECT_EQ(controller->successCount(), 1);
    EXPECT_EQ(controller->failureCount(), 1);
    ASSERT_EQ(controller->failures().size(), 1u);
    EXPECT_EQ(controller->failures().front().siteName, QStringLiteral("示例书屋·接口-down"));
    ASSERT_FALSE(controller->searchItems().empty());
    for (const SearchResultItem& hit : controller->searchItems()) {
        EXPECT_EQ(hit.searchItem->siteId, QStringLiteral("sample-novel-api"));
        EXPECT_TRUE(ChangeSourceController::matches(*hit.searchItem, book(2).title));
    }

    // A click on the first candidate closes the page with it, as its rule returned it.
    WorkListView* list = opened->resultList();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->model()->rowCount() > 0; }));
    const std::shared_ptr<SearchItem> chosen = controller->searchItems().front().searchItem;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value<std::shared_ptr<SearchItem>>(), chosen);
    EXPECT_EQ(chosen->name, book(2).title);
    EXPECT_EQ(work->siteId, QStringLiteral("sample-novel"));  // the caller's work is the caller's to change
    Navigator::setMain(nullptr);
}

TEST_F(ChangeSourceTest, MatchingTakesTheNameOrAnAuthorAndANamelessWorkTakesEveryHit) {
    SearchItem hit;
    hit.name = QStringLiteral("青云志");
    hit.author = QStringList{QStringLiteral("萧鼎")};
    EXPECT_TRUE(ChangeSourceController::matches(hit, QStringLiteral("青云")));
    EXPECT_TRUE(ChangeSourceController::matches(hit, QStringLiteral("萧鼎")));
    EXPECT_FALSE(ChangeSourceController::matches(hit, QStringLiteral("萧")));
    EXPECT_TRUE(ChangeSourceController::matches(hit, QString()));
    EXPECT_FALSE(ChangeSourceController::matches(SearchItem{}, QStringLiteral("x")));
}

TEST_F(ChangeSourceTest, LeavingThePageInMidSearchDropsTheAnswersSafely) {
    SampleSite& site = startSite();
    site.setDelayMs(300);
    std::vector<SiteRule> rules{ruleOf(site, "sample-novel")};
    for (int i = 0; i < 12; ++i) rules.push_back(ruleOf(site, "sample-novel-api", QStringLiteral("-%1").arg(i)));
    store(rules);
    auto work = std::make_shared<SearchItem>(SearchItem::create(
        {.siteId = QStringLiteral("sample-novel"), .name = book(2).title, .siteType = SiteType::novel}));
    auto* page = new ChangeSourcePage(work);
    QPointer<ChangeSourceController> controller(page->controller());
    EXPECT_EQ(controller->useSiteRules().size(), 12u);
    waitUntil([] { return false; }, 100);  // ten searches in flight, two waiting behind them
    delete page;
    EXPECT_FALSE(controller);
    waitUntil([] { return false; }, 700);  // their answers arrive and are dropped
}

TEST_F(ChangeSourceTest, WithoutAnotherRuleThePageSaysSo) {
    SampleSite& site = startSite();
    store({ruleOf(site, "sample-novel")});
    auto work = std::make_shared<SearchItem>(SearchItem::create({.siteId = QStringLiteral("sample-novel")}));
    ChangeSourcePage page(work);
    page.resize(420, 800);
    page.show();
    EXPECT_TRUE(page.controller()->useSiteRules().empty());
    EXPECT_EQ(work->siteType, SiteType::novel);
    // Made before the page showed, the status line still appears once it is.
    const auto* line = page.findChild<SearchStatusLine*>();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("可用规则为空"));
}
