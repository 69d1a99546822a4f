// Backing up from the settings tab and restoring from the page of local backups brings the shelf back.
#include "journey.h"

#include "database/favorite_item.h"
#include "database/site_rule_manage.h"
#include "page/backup/backup_page.h"
#include "support/run_task.h"
#include "support/toast_spy.h"
#include "widget/navigator.h"

#include <QApplication>
#include <QListView>
#include <QMenu>

TEST_F(Journey, ABackupFromTheSettingsTabRestoresTheShelf) {
    launch();
    SearchItem work = SearchItem::create(
        {.siteId = QStringLiteral("r1"), .name = QStringLiteral("风起"), .url = QStringLiteral("/b/1"), .siteType = 4});
    work.group = QStringLiteral("在读");
    work.durChapterIndex = 3;
    work.mutableChapters().resize(9);
    runTask(FavoriteManage::update(work));
    runTask(
        SiteRuleManage::update(SiteRule::create({.siteName = QStringLiteral("书屋"), .siteId = QStringLiteral("r1")})));
    ToastSpy toasts;

    openTab(QStringLiteral("我的"));
    clickText(QStringLiteral("备份管理"));
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/backup"; }));
    clickText(QStringLiteral("备份"));
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(u"备份成功"_qs); }));

    runTask(FavoriteManage::clear());
    runTask(SiteRuleManage::clear());
    clickText(QStringLiteral("管理备份"));
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/BackupMangageView"; }));
    auto* page = qobject_cast<BackupMangageView*>(navigator()->currentPage());
    ASSERT_TRUE(page && page->model()->rowCount() >= 1);
    auto* list = page->findChild<QListView*>();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(page->model()->index(0, 0)).center());
    chooseFromMenu(QStringLiteral("恢复数据"));
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(u"恢复成功"_qs); }));

    const auto shelf = FavoriteManage::list();
    ASSERT_EQ(shelf.size(), 1u);
    EXPECT_EQ(shelf.front().searchItem->group, QStringLiteral("在读"));
    EXPECT_EQ(shelf.front().searchItem->durChapterIndex, 3);
    EXPECT_EQ(shelf.front().searchItem->chapterList().size(), 9u);
    EXPECT_EQ(SiteRuleManage::collection()->count(), 1);
}
