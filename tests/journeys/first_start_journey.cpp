// A new user's first start: the window, the home screen, the settings tab, night mode that survives a restart,
// the layout that follows the window's width, and every route of the table.
#include "journey.h"

#include "app/loading_page.h"
#include "database/site_rule_manage.h"
#include "model/debug_params.h"
#include "page/home/home_page.h"
#include "platform/color_scheme.h"
#include "sample_site.h"
#include "support/desktop_settings.h"
#include "support/run_task.h"
#include "support/session_bus.h"
#include "widget/navigation.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <nlohmann/json.hpp>

TEST_F(Journey, FirstStartShowsTheHomeScreenAndTheSettingsTab) {
    launch();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("所有收藏"))) << "the shelf comes first";
    openTab(QStringLiteral("我的"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("夜间模式")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("清理缓存")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("跟随系统")));
    // The home screen is shown under the start route: launch() has waited for a HomePage as the
    // current page, yet the name here is "/appinit" and not "/home".
    EXPECT_EQ(navigator()->currentRouteName(), QStringLiteral("/appinit"));
    EXPECT_EQ(_shell->windowTitle(), QStringLiteral("KorviApp - 1.3.2"));
    EXPECT_FALSE(_shell->windowIcon().isNull());
    // translate() gives back its source text when no catalogue has an entry, so without Qt's
    // Chinese texts installed this would compare "Cancel".
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消") << "Qt's own texts are Chinese";
}

// Both launches use the fixture's one set of scratch folders, so what the first run stores is
// there for the second.
TEST_F(Journey, NightModeSurvivesARestart) {
    launch();
    openTab(QStringLiteral("我的"));
    clickText(QStringLiteral("夜间模式"));
    chooseFromMenu(QStringLiteral("开启"));
    EXPECT_TRUE(waitUntil([] { return Theme::instance().isDark(); }));
    // The theme and the text on the settings page are waited for separately, because either may
    // still be changing when the click on the menu returns.
    EXPECT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("开启")) != nullptr; }));

    quit();
    // quit() sets the mode back to System, which is light here. The dark theme after the next
    // launch() can therefore come from the stored choice and not from a Theme left over in this
    // process.
    EXPECT_FALSE(Theme::instance().isDark());
    launch();
    EXPECT_TRUE(Theme::instance().isDark());
    openTab(QStringLiteral("我的"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("开启")));
}

// The inner block bounds the life of the bus and the desktop on it. Both are gone when watch()
// runs again after the block, so that call finds no preference to carry into later tests.
TEST_F(Journey, FollowingTheSystemFollowsTheDesktopsColourScheme) {
    {
        SessionBus bus;
        ASSERT_TRUE(bus.started());
        // Of the two values used here, 1 makes the program dark and 2 makes it light, as the
        // checks further down show.
        DesktopSettings desktop(1);
        ASSERT_TRUE(desktop.offerOn(bus));
        // The program reads its desktop as it installs its theme, which this process did before the bus existed.
        ColorScheme::instance().watch();
        launch();
        openTab(QStringLiteral("我的"));
        EXPECT_TRUE(find<QWidget>(QStringLiteral("跟随系统")));
        // The desktop's answer comes over the bus while the program starts.
        EXPECT_TRUE(waitUntil([] { return Theme::instance().isDark(); }));
        // Lightness runs from 0 to 255, so 128 splits dark from light at the middle.
        EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128) << "the windows are dark";
        EXPECT_LT(_shell->palette().color(QPalette::Window).lightness(), 128) << "the main window is dark too";
        // A palette tells what should be painted; the grabbed image tells what was. The pixel lies
        // two from the right edge at half height, which is (1278, 400) in the 1280 by 800 window
        // that launch() sets.
        EXPECT_LT(_shell->grab().toImage().pixelColor(_shell->width() - 2, _shell->height() / 2).lightness(), 128);

        desktop.change(2);
        EXPECT_TRUE(waitUntil([] { return QApplication::palette().color(QPalette::Window).lightness() >= 128; }));
        EXPECT_GE(_shell->palette().color(QPalette::Window).lightness(), 128);
        desktop.change(1);
        EXPECT_TRUE(waitUntil([] { return Theme::instance().isDark(); }));

        // A mode of the user's own outweighs the desktop's, and "跟随系统" hands the choice back.
        clickText(QStringLiteral("夜间模式"));
        // The desktop still says dark (1) at this point, so a light theme can come from the user's
        // choice alone. Going back to "跟随系统" must then turn dark again without any new change from
        // the desktop.
        chooseFromMenu(QStringLiteral("关闭"));
        EXPECT_TRUE(waitUntil([] { return !Theme::instance().isDark(); }));
        clickText(QStringLiteral("夜间模式"));
        chooseFromMenu(QStringLiteral("跟随系统"));
        EXPECT_TRUE(waitUntil([] { return Theme::instance().isDark(); }));
        // The program closes while the bus and the desktop still exist; their destructors run at
        // the brace below.
        quit();
    }
    // The journeys that follow see a desktop without a preference.
    ColorScheme::instance().watch();
}

// This needs no started application, so it is a plain TEST: the page is built alone and its
// geometry is measured. The two widths share one height, and the reason is long enough that the
// narrow page has to wrap it.
TEST(LoadingPage, TheFailureShowsItsTitleWholeReasonAndButtonsBelowTheEmblem) {
    const QString reason = QStringLiteral(
        "数据库文件已损坏或被其他程序占用，无法读取书架、历史记录与站点规则。请关闭其他实例后重试，"
        "或打开数据文件夹检查 korvi.db 的权限与剩余磁盘空间。");
    for (const QSize size : {QSize(420, 800), QSize(1280, 800)}) {
        LoadingPage page;
        page.resize(size);
        page.show();
        page.showFailure(reason, QDir::tempPath());
        // Showing the failure changes the layout, and the new positions are settled by events.
        // Reading the geometry without this call could give stale boxes.
        QCoreApplication::processEvents();
        const auto labels = page.findChildren<QLabel*>();
        QLabel* title = nullptr;
        QLabel* shown = nullptr;
        // The label whose text equals the reason becomes shown and any other becomes title. This
        // relies on the page having two labels: with a third, the last one that does not match
        // would be measured as the title.
        for (QLabel* label : labels) (label->text() == reason ? shown : title) = label;
        ASSERT_TRUE(title && shown);
        // Uniting with a null rectangle gives the other one unchanged, so the first button sets
        // the box and the rest extend it to the bounds of them all.
        QRect buttons;
        for (auto* button : page.findChildren<QPushButton*>())
            buttons = buttons.united(QRect(button->mapTo(&page, QPoint()), button->size()));
        // A label's own position is relative to its parent, so the corners are mapped to the page
        // before boxes are compared with one another.
        const QRect titleBox(title->mapTo(&page, QPoint()), title->size());
        const QRect reasonBox(shown->mapTo(&page, QPoint()), shown->size());
        // 400 is half of the 800 pixels of height that both sizes have.
        EXPECT_GE(titleBox.top(), 400) << "below the emblem at " << size.width();
        // QRect::bottom() is top + height - 1, so touching boxes pass: a title at 430 that is 20
        // high ends at 449, and a reason starting at 450 satisfies the check.
        EXPECT_LE(titleBox.bottom(), reasonBox.top());
        EXPECT_LE(reasonBox.bottom(), buttons.top());
        EXPECT_LE(buttons.bottom(), size.height());
        // heightForWidth() is the height the wrapped text needs at the label's present width; a
        // lower label would cut off its last lines.
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << "every line of the reason shows";
        EXPECT_LE(reasonBox.right(), size.width());
        EXPECT_GE(reasonBox.left(), 0);
    }
}

// The switch is judged by the width of the home page and not of the window, and 600 itself still
// belongs to the narrow layout.
TEST_F(Journey, TheLayoutSwitchesAtSixHundredPixels) {
    launch();
    auto* home = qobject_cast<HomePage*>(navigator()->currentPage());
    ASSERT_TRUE(home);
    _shell->resize(1280, 800);
    EXPECT_TRUE(waitUntil([&] { return home->isWide() && _shell->findChild<NavigationRail*>(); }));
    // What the window is wider than the page. Adding it to 600 and 601 gives the page these exact
    // widths; with a difference of 0 the window itself would be 600 and 601 wide.
    const int frame = _shell->width() - home->width();
    _shell->resize(600 + frame, 800);  // exactly 600 is narrow
    EXPECT_TRUE(waitUntil([&] { return !home->isWide() && _shell->findChild<NavigationBar*>(); }));
    _shell->resize(601 + frame, 800);
    EXPECT_TRUE(waitUntil([&] { return home->isWide(); }));
}

TEST_F(Journey, TheNetworkSettingsPageOpensAndGoesBack) {
    launch();
    openTab(QStringLiteral("我的"));
    clickText(QStringLiteral("网络设置"));
    EXPECT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == QStringLiteral("/proxySetting"); }));
    // The key is sent to the page itself, so the test does not depend on which widget has the
    // focus.
    QTest::keyClick(navigator()->currentPage(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == QStringLiteral("/appinit"); }));
}

namespace {
// The sign-in page holds Chromium, which trips the sanitizers on its own; the sign-in journey covers it there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool webViewRuns = false;
#else
constexpr bool webViewRuns = true;
#endif
#else
// The two levels of #if are needed: a compiler without __has_feature cannot parse the call, even
// behind defined() in the same condition.
constexpr bool webViewRuns = true;
#endif
}  // namespace

// Every route of the table opens a page, with the arguments its callers pass and without any, and goes back.
TEST_F(Journey, EveryRouteOpensWithAndWithoutItsArguments) {
    SampleSite site;
    site.start();
    launch();
    const SiteRule rule =
        SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))));
    // The rule is stored to the end before any page opens, so a page that looks it up in the
    // database finds it.
    runTask(SiteRuleManage::update(rule));
    // One novel serves as the work for the audio, manga, video and rss routes too. The test asks
    // that a page opens and closes, not that it can play the work.
    auto work = std::make_shared<SearchItem>(SearchItem::create({.siteName = rule.siteName,
                                                                 .siteId = rule.siteId,
                                                                 .name = QStringLiteral("示例"),
                                                                 .url = QStringLiteral("/novel/book/1"),
                                                                 .siteType = SiteType::novel}));
    const QVariantMap ofWork = RouteArguments::ofWork(rule, work);
    const QVariantMap ofRule{{QStringLiteral("siteRule"), QVariant::fromValue(rule)}};
    const struct {
        const char* route;
        QVariantMap arguments;
    } routes[] = {
        {"/empty", {}},
        {"/home", {}},
        {"/appinit", {}},
        {"/manageSite", {}},
        {"/manageSite/editSite", ofRule},
        {"/history", {}},
        {"/backup", {}},
        {"/category", {}},
        {"/globalSearch", {}},
        {"/login", ofRule},
        {"/manageSite/editSite/debug",
         {{QStringLiteral("siteRule"), QVariant::fromValue(rule)},
          {QStringLiteral("type"), 0},
          {QStringLiteral("params"), QVariant::fromValue(DebugParams())}}},
        {"/manageSite/editSite/editDiscover", {{QStringLiteral("index"), 0}}},
        {"/manageSite/editSite/editInput",
         {{QStringLiteral("ruleRowType"), QStringLiteral("searchUrl")},
          {QStringLiteral("content"), QStringLiteral("x")}}},
        {"/manageSite/editSite/debug/log", {}},
        {"/discover", ofRule},
        {"/discover/searchOnSite",
         {{QStringLiteral("siteRule"), QVariant::fromValue(rule)},
          {QStringLiteral("searchKeyWord"), QStringLiteral("示例")}}},
        {"/detail", ofWork},
        {"/detail/edit", ofWork},
        {"/detail/changeSource", ofWork},
        {"/audio", ofWork},
        {"/manga", ofWork},
        {"/video", ofWork},
        {"/rss", ofWork},
        {"/novel", ofWork},
        {"/improtRule", {}},
        {"/manageGroup", {}},
        {"/proxySetting", {}},
        {"/localImprotPage",
         {{QStringLiteral("filePath"), QDir(folders.root()).filePath(QStringLiteral("none.txt"))},
          {QStringLiteral("extensionName"), QStringLiteral("txt")}}},
        {"/novelContentFilterView", {{QStringLiteral("filter"), QStringLiteral("广告")}}},
        {"/WebdavManageView", {}},
        {"/BackupMangageView", {}},
        {"/btServerView", {{QStringLiteral("url"), QStringLiteral("magnet:?xt=urn:btih:0")}}},
        {"/fileManagerView", {{QStringLiteral("currentDirPath"), folders.root()}}},
    };
    // This counts the rows above, not the program's own table: a new route needs a row here and a
    // higher number.
    ASSERT_EQ(std::size(routes), 33u);
    for (const auto& entry : routes) {
        const QString route = QString::fromLatin1(entry.route);
        if (!webViewRuns && route == u"/login") continue;
        // Two rounds for each row, first with its arguments and then with an empty map. For a row
        // whose map is empty, both rounds are the same.
        for (const QVariantMap& arguments : {entry.arguments, QVariantMap()}) {
            QWidget* home = navigator()->currentPage();
            navigator()->push(route, arguments, true);  // "/appinit" is the current route's name
            // For "/appinit" the route's name is the same before and after the push, so the page
            // pointer is what shows that a new page opened.
            EXPECT_NE(navigator()->currentPage(), home) << route.toStdString() << " opened no page";
            EXPECT_EQ(navigator()->currentRouteName(), route);
            QTest::qWait(50);  // the page starts its work before it is left
            navigator()->pop();
            // This stops the test when the page does not go away, because the next push would
            // otherwise start from the wrong page.
            ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() == home; })) << route.toStdString();
        }
    }
}
