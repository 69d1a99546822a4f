// The discover tab, the discover page and search on one site as a person uses them, on the sample site:
// the rule list, tabs and filters, deciphered covers, and pages closed while their requests run.
#include "discover_fixture.h"
#include "library.h"
#include "page/discover/discover_list_model.h"
#include "page/discover/discover_list_page.h"
#include "page/discover/discover_search_controller.h"
#include "page/discover/discover_search_page.h"
#include "page/discover/filter_view.h"
#include "page/discover/result_view.h"
#include "page/discover/search_on_site_page.h"
#include "pictures.h"
#include "widget/refreshable_list.h"
#include "widget/route_arguments.h"
#include "widget/work_list_view.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QTabBar>
#include <QTest>

namespace {

// Goes through the rules in the order the model shows them. A rule without a name adds an empty
// string instead of being skipped, so positions here match positions in showRules().
QStringList names(const DiscoverListModel& model) {
    QStringList out;
    for (const SiteRule& rule : model.showRules()) out << rule.siteName.value_or(QString());
    return out;
}

SiteRule made(const char* id, const char* name, std::int64_t type, std::optional<bool> enable = std::nullopt,
              std::int64_t level = 0, std::optional<std::int64_t> top = std::nullopt, std::int64_t created = 1) {
    SiteRule rule =
        SiteRule::create({.siteName = QString::fromUtf8(name),
                          .siteId = QString::fromUtf8(id),
                          .host = QStringLiteral("https://") + QString::fromUtf8(id) + QStringLiteral(".org")});
    rule.siteType = type;
    rule.enable = enable;
    rule.level = level;
    rule.topTime = top;
    rule.createTime = created;
    return rule;
}

// Takes the first button under root whose text matches exactly. Qt counts a widget as visible only
// when its parents are shown too, so the page must be on screen first; a hidden match gives
// nullptr just like a missing one.
QAbstractButton* choice(QWidget* root, const QString& text) {
    for (auto* button : root->findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

}  // namespace

TEST_F(DiscoverPages, TheRuleListOrdersNarrowsAndRemembersItsLayout) {
    // The expected order can be traced from these values: 置顶 has a top time, 高级abc has level 5,
    // and the rest share level 0 and follow their creation times 1, 10 and 20. 停用 has the highest
    // level, 9, but is disabled and so absent, while rules with enable unset are shown.
    runTask(SiteRuleManage::updateAll(
        {made("early", "早", 4, std::nullopt, 0, std::nullopt, 10),
         made("late", "晚", 4, std::nullopt, 0, std::nullopt, 20), made("pinned", "置顶", 2, std::nullopt, 0, 9),
         made("high", "高级abc", 0, true, 5), made("off", "停用", 4, false, 9), made("nameless", "", 1)}));
    DiscoverListModel model;
    model.init();
    EXPECT_EQ(names(model), QStringList({u"置顶"_qs, u"高级abc"_qs, QString(), u"早"_qs, u"晚"_qs}));
    // Only 置顶 was made with type 2; selecting -1 afterwards lifts the filter again.
    model.select(2);
    EXPECT_EQ(names(model), QStringList{u"置顶"_qs});
    model.select(-1);
    model.getRulesByName(QStringLiteral("ABC"));  // case counts, also in the host
    EXPECT_TRUE(names(model).isEmpty());
    model.getRulesByName(QStringLiteral("late.org"));
    EXPECT_EQ(names(model), QStringList{u"晚"_qs});
    model.getRulesByName(QStringLiteral("停"));  // a disabled rule never shows
    EXPECT_TRUE(names(model).isEmpty());
    // A keyword of nothing but spaces counts as no keyword, so all five rules that are not
    // disabled come back.
    model.getRulesByName(QStringLiteral("  "));
    EXPECT_EQ(names(model).size(), 5);
    // An empty name shows "*"; a rule keeps its colours while the tab lives.
    const SiteRule nameless = model.showRules()[2];
    EXPECT_EQ(model.leadingOf(nameless).letter, QStringLiteral("*"));
    const QColor colour = model.leadingOf(nameless).background;
    runTask(SiteRuleManage::update(made("new", "新", 4)));
    ASSERT_TRUE(waitUntil([&] { return model.showRules().size() == 6; }));  // the store is watched
    // The rule asked about was taken from the list before the store changed, so the colour must be
    // found again for a list that has since been refreshed.
    EXPECT_EQ(model.leadingOf(nameless).background, colour);

    model.toggleDisplayType();
    model.toggleDisplayType();
    model.toggleDisplayType();
    EXPECT_EQ(model.displayType(), 1);
    // The toggles do not wait for their value to be stored; this empty write is awaited before the
    // record is read.
    runTask(DataBaseUtils::require().write([](Store::WriteTransaction&) {}));
    EXPECT_EQ(AppDataUniqueMange::appDataUnique()->discoverDisplayType, 1);
    // A second model knows nothing of the first, so a layout of 1 here can only come from the
    // stored record.
    DiscoverListModel again;
    again.init();
    EXPECT_EQ(again.displayType(), 1);
    EXPECT_EQ(again.selectType(), -1);  // the type filter is not stored
}

TEST_F(DiscoverPages, TheDiscoverTabOffersWaysToRulesAndOpensARule) {
    DiscoverListPage page;
    page.resize(420, 800);
    page.show();
    // No rule is stored yet at this point, so these buttons are what an empty tab has to offer.
    for (const char* text : {"网络导入", "新建站点", "站点管理"})
        EXPECT_TRUE(choice(&page, QString::fromUtf8(text))) << text;
    // The page is not told of the new rule; its row has to arrive through the store, hence the
    // wait before the click.
    runTask(SiteRuleManage::update(rule("sample-novel")));
    ASSERT_TRUE(waitUntil([&] { return page.model()->rowCount() == 1; }));
    auto* list = page.findChild<QListView*>();
    ASSERT_TRUE(list && list->isVisible());
    // An item view takes mouse events on its viewport, and visualRect() gives coordinates in that
    // viewport, so the click must go there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(page.model()->index(0)).center());
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].first, QStringLiteral("/discover"));
    // The route carries the whole rule in its arguments; reading it back shows that the next page
    // would receive the right one.
    EXPECT_EQ(RouteArguments::rule(pushed[0].second).siteId, QStringLiteral("sample-novel"));
}

TEST_F(DiscoverPages, TabsLoadWhenShownAndAFilterChoiceReloads) {
    auto* page = new DiscoverSearchPage(rule("sample-novel"));
    navigator.pushPage(page, QStringLiteral("/discover"));
    navigator.show();
    ASSERT_TRUE(page->tabBar());
    EXPECT_EQ(page->tabBar()->tabText(1), QStringLiteral("我的书架"));
    ResultView* category = page->resultView(0);
    ASSERT_TRUE(waitUntil([&] { return category->works()->model()->rowCount() == 12; }));
    EXPECT_EQ(category->pageField()->text(), QStringLiteral("1"));
    // The shelf has not been asked for while it was not shown.
    EXPECT_EQ(page->controller()->list(1).page, 1);

    // The filter brings the list from 12 rows to 7. As the two counts differ, the wait cannot be
    // met by the rows that were there before the click.
    QTest::mouseClick(choice(category, QStringLiteral("武侠")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return category->works()->model()->rowCount() == 7; }));
    // The buttons are looked up again by their text, so the check holds even if the reload built
    // the filter row anew.
    EXPECT_TRUE(choice(category, QStringLiteral("武侠"))->isChecked());
    EXPECT_FALSE(choice(category, QStringLiteral("全部"))->isChecked());

    // A click on a work opens its detail page.
    WorkListView* works = category->works();
    // Row 0 is clicked, and the work found in the route's arguments is then compared with the work
    // the view holds at that same row.
    QTest::mouseClick(works->viewport(), Qt::LeftButton, {}, works->visualRect(works->model()->index(0, 0)).center());
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(pushed.back().first, QStringLiteral("/detail"));
    EXPECT_EQ(RouteArguments::work(pushed.back().second)->name, works->workAt(works->model()->index(0, 0))->name);
}

TEST_F(DiscoverPages, AComicGridShowsDecipheredCovers) {
    auto* page = new DiscoverSearchPage(rule("sample-comic"));
    navigator.pushPage(page, QStringLiteral("/discover"));
    navigator.show();
    EXPECT_FALSE(page->tabBar());  // one tab: no strip
    WorkListView* works = page->resultView(0)->works();
    ASSERT_TRUE(waitUntil([&] { return works->model()->rowCount() > 0; }));
    EXPECT_EQ(works->displayType(), DisplayType::grid2);
    const auto work = works->workAt(works->model()->index(0, 0));
    // The sample site's own picture, made without going through the page, is the measure for what
    // the loader returns.
    const QImage expected =
        QImage::fromData(QByteArray::fromStdString(SamplePictures::cover(QStringLiteral("comic"), 1)));
    ASSERT_FALSE(expected.isNull());
    // Asking for the picture's own size keeps scaling out of the comparison, and the decryptId of
    // the page's controller ties the request to this site's way of deciphering.
    const ImageOptions options{expected.size(), ImageFit::Fill, false, page->controller()->decryptId()};
    ImageState state;
    // cover() reports the present state and does not block, so it is asked again until loading
    // ends. A failed load ends the wait too; the check for Ready after it tells the two apart.
    ASSERT_TRUE(waitUntil([&] {
        state = ImageLoader::instance().cover(work->cover.value_or(QString()), options);
        return state.status != ImageState::Status::Loading;
    }));
    ASSERT_EQ(state.status, ImageState::Status::Ready);
    // Both pictures are brought to one pixel format, and the loaded one to the expected size, so
    // that the same point can be read from each.
    const QImage shown = state.image.convertToFormat(QImage::Format_RGB32).scaled(expected.size());
    const QImage wanted = expected.convertToFormat(QImage::Format_RGB32);
    // Three points spread over the cover are compared by grey value. A gap of up to 24 of 255
    // passes, so 100 against 124 is accepted and 100 against 125 is not; small losses in decoding
    // do not matter, a scrambled picture does.
    for (const QPoint at : {QPoint(20, 20), QPoint(120, 160), QPoint(200, 300)})
        EXPECT_LE(std::abs(qGray(shown.pixel(at)) - qGray(wanted.pixel(at))), 24) << at.x() << "," << at.y();
}

TEST_F(DiscoverPages, SearchOnOneSiteShowsHistoryThenResults) {
    const QString title = Sample::library().books.at(6).title;
    // The keyword given to the constructor is searched without any key being pressed, and a full
    // title is expected to match one book.
    auto* page = new SearchOnSitePage(rule("sample-novel"), title);
    navigator.pushPage(page, QStringLiteral("/discover/searchOnSite"));
    navigator.show();
    EXPECT_EQ(page->searchField()->text(), title);
    ASSERT_TRUE(waitUntil([&] { return page->results()->works()->model()->rowCount() == 1; }));
    EXPECT_TRUE(page->results()->isVisible());

    // Typing brings the history back, with the keyword searched first; a chip searches again.
    QTest::keyClicks(page->searchField(), QStringLiteral("x"));
    EXPECT_FALSE(page->results()->isVisible());
    QAbstractButton* chip = nullptr;
    // Since choice() skips hidden buttons, finding the chip also proves that the history is on
    // screen. The lambda keeps the button it found for the click that follows.
    ASSERT_TRUE(waitUntil([&] { return (chip = choice(page, title)) != nullptr; }));
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->results()->works()->model()->rowCount() == 1; }));
    // The chip puts its own keyword in the field, so the typed x is gone.
    EXPECT_EQ(page->searchField()->text(), title);

    // Each search page has a controller of its own.
    auto* second = new SearchOnSitePage(rule("sample-novel"), title);
    navigator.pushPage(second, QStringLiteral("/discover/searchOnSite"));
    EXPECT_NE(second->controller(), page->controller());
    // Cancelling on the second page closes that page alone; the first must be on top again once
    // the waiting events are handled.
    QTest::mouseClick(choice(second, QStringLiteral("取消")), Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(navigator.currentPage(), page);
}

TEST_F(DiscoverPages, PagesClosedInMidRequestLeaveNoFault) {
    // With 300 ms before each answer, a page can be seen loading and closed before its data
    // arrives.
    site->setDelayMs(300);
    runTask(SiteRuleManage::update(rule("sample-novel")));
    // Shows the page, waits for the given sign of loading, then closes it. The page pointer must
    // not be used after this, which is why the loading check runs only before the close. A failed
    // ASSERT inside leaves just this lambda, and the test goes on.
    const auto closeWhileLoading = [&](QWidget* page, const std::function<bool()>& loading) {
        navigator.pushPage(page, QStringLiteral("/page"));
        navigator.show();
        ASSERT_TRUE(waitUntil(loading));
        navigator.close(page);
        settleEvents();
    };
    auto* discover = new DiscoverSearchPage(rule("sample-novel"));
    closeWhileLoading(discover, [&] {
        return discover->resultView(0)->refreshable()->state() == RefreshableList::State::Refreshing;
    });
    auto* search = new SearchOnSitePage(rule("sample-novel"), QStringLiteral("书"));
    closeWhileLoading(search,
                      [&] { return search->results()->refreshable()->state() == RefreshableList::State::Refreshing; });
    // A comic page gone while its covers are deciphered.
    site->setDelayMs(0);
    // Here the list has to fill first, so the delay is off: rows on screen are the sign that the
    // page has got as far as its covers.
    auto* comic = new DiscoverSearchPage(rule("sample-comic"));
    closeWhileLoading(comic, [&] { return comic->resultView(0)->works()->model()->rowCount() > 0; });
    // The answers come to nobody; the loop turns on until they are in.
    QElapsedTimer timer;
    timer.start();
    // The loop is kept running for 700 ms, more than twice the site's delay of 300 ms, so late
    // answers arrive while the test can still notice a crash.
    waitUntil([&] { return timer.elapsed() > 700; }, 2000);
    // Only the root page is left, so each closed page really went.
    EXPECT_EQ(navigator.depth(), 1);
}
