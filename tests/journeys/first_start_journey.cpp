// A new user's first start: the home screen, the settings tab, night mode that survives a restart,
// and the layout that follows the window's width.
#include "journey.h"
#include "page/home/home_page.h"
#include "widget/navigation.h"
#include "widget/navigator.h"
#include "widget/theme.h"

TEST_F(Journey, FirstStartShowsTheHomeScreenAndTheSettingsTab) {
    launch();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("所有收藏"))) << "the shelf comes first";
    openTab(QStringLiteral("我的"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("夜间模式")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("清理缓存")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("跟随系统")));
    EXPECT_EQ(navigator()->currentRouteName(), QStringLiteral("/appinit"));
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
