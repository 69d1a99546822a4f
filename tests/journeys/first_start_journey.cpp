// A new user's first start: the window, the home screen, the settings tab, night mode that survives a restart,
// the layout that follows the window's width, and every route of the table.
#include "journey.h"

#include "database/site_rule_manage.h"
#include "model/debug_params.h"
#include "page/home/home_page.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "widget/navigation.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/theme.h"

#include <QDir>
#include <nlohmann/json.hpp>

TEST_F(Journey, FirstStartShowsTheHomeScreenAndTheSettingsTab) {
    launch();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("所有收藏"))) << "the shelf comes first";
    openTab(QStringLiteral("我的"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("夜间模式")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("清理缓存")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("跟随系统")));
    EXPECT_EQ(navigator()->currentRouteName(), QStringLiteral("/appinit"));
    EXPECT_EQ(_shell->windowTitle(), QStringLiteral("KorviApp - 1.3.2"));
    EXPECT_FALSE(_shell->windowIcon().isNull());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消") << "Qt's own texts are Chinese";
}

TEST_F(Journey, NightModeSurvivesARestart) {
    launch();
    openTab(QStringLiteral("我的"));
    clickText(QStringLiteral("夜间模式"));
    chooseFromMenu(QStringLiteral("开启"));
    EXPECT_TRUE(waitUntil([] { return Theme::instance().isDark(); }));
    EXPECT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("开启")) != nullptr; }));

    quit();
    EXPECT_FALSE(Theme::instance().isDark());
    launch();
    EXPECT_TRUE(Theme::instance().isDark());
    openTab(QStringLiteral("我的"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("开启")));
}

TEST_F(Journey, TheLayoutSwitchesAtSixHundredPixels) {
    launch();
    auto* home = qobject_cast<HomePage*>(navigator()->currentPage());
    ASSERT_TRUE(home);
    _shell->resize(1280, 800);
    EXPECT_TRUE(waitUntil([&] { return home->isWide() && _shell->findChild<NavigationRail*>(); }));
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
    runTask(SiteRuleManage::update(rule));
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
    ASSERT_EQ(std::size(routes), 33u);
    for (const auto& entry : routes) {
        const QString route = QString::fromLatin1(entry.route);
        if (!webViewRuns && route == u"/login") continue;
        for (const QVariantMap& arguments : {entry.arguments, QVariantMap()}) {
            QWidget* home = navigator()->currentPage();
            navigator()->push(route, arguments, true);  // "/appinit" is the current route's name
            EXPECT_NE(navigator()->currentPage(), home) << route.toStdString() << " opened no page";
            EXPECT_EQ(navigator()->currentRouteName(), route);
            QTest::qWait(50);  // the page starts its work before it is left
            navigator()->pop();
            ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() == home; })) << route.toStdString();
        }
    }
}
