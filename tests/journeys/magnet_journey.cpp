// A magnet link from the 我的 tab to the video page: parsed by the real streaming server from a local
// seeder inside a network namespace of its own; and the page closed while a link waits for peers.
#include "journey.h"

#include "media/bt_server_api.h"
#include "page/magnet/magnet_select_view.h"
#include "page/magnet/magnet_view.h"
#include "support/network_namespace.h"
#include "support/torrent_seeder.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"

#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

TEST_F(Journey, AMagnetLinkIsParsedAndItsFileOpensOnTheVideoPage) {
    KORVI_IN_NETWORK_NAMESPACE(QString());
    qputenv("BTSERVER_DATA", (folders.root() + QStringLiteral("/bt")).toUtf8());
    launch();
    const TorrentSeeder seeder(folders.root() + QStringLiteral("/seed"), QStringLiteral("剧"),
                               {{QStringLiteral("第1集.mp4"), 50'000}, {QStringLiteral("封面.jpg"), 100}});
    // The video page joins the program in its own time; until then a page records what it was given.
    QList<QVariantMap> played;
    if (!navigator()->hasRoute(QStringLiteral("/video")))
        navigator()->addRoute(QStringLiteral("/video"), [&played](const QVariantMap& arguments) {
            played << arguments;
            return new Page;
        });

    openTab(QStringLiteral("我的"));
    clickText(QStringLiteral("磁力解析"));
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentRouteName() == u"/btServerView"; }));
    ASSERT_TRUE(waitUntil([] { return BTServerApi::instance().running(); }, 20000));
    auto* page = qobject_cast<MagnetView*>(navigator()->currentPage());
    ASSERT_TRUE(page);
    page->linkField()->setFocus();
    QTest::keyClicks(page->linkField(), seeder.magnet(QStringLiteral("drama")));
    click(find<QPushButton>(QStringLiteral("解析磁力")));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MagnetSelectView*>(navigator()->currentPage()); }, 30000));
    auto* picker = navigator()->currentPage();
    auto* list = picker->findChild<QListView*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("第1集.mp4"));
    click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentRouteName() == u"/video"; }));
    if (!played.isEmpty()) {
        EXPECT_EQ(RouteArguments::work(played[0])->siteId, QStringLiteral("magnet"));
        EXPECT_TRUE(RouteArguments::work(played[0])->url->endsWith(QStringLiteral("/%E7%AC%AC1%E9%9B%86.mp4")));
    }
    navigator()->back();
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() == picker; }));
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_EQ(navigator()->currentPage(), picker) << "only 退出 leaves the picker";
    click(find<QPushButton>(QStringLiteral("退出")));
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() == page; }));

    // A link nobody seeds, and the page closed while it waits: nothing is left behind.
    page->linkField()->setPlainText(QStringLiteral("magnet:?xt=urn:btih:2222222222222222222222222222222222222222"));
    click(find<QPushButton>(QStringLiteral("解析磁力")));
    navigator()->back();
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentRouteName() != u"/btServerView"; }));
    quit();
}
