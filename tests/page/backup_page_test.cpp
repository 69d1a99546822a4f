// The backup pages: backing up by hand, restoring a picked file, sharing through the system, and the list of
// local backups by date.
#include "page/backup/backup_page.h"
#include "page/backup/backup_controller.h"

#include "database/data_base.h"
#include "database/search_history_item.h"
#include "exchange/backup.h"
#include "platform/launcher.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "widget/status_view.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>

namespace {

// Gives each test a database and scratch folders of its own and collects the toasts, through which
// backups and restores report their outcome. The members are constructed before the constructor's
// body runs, so the folders are there when init() is called. The tests store a search keyword,
// back it up, remove it and expect it to return with the restore, first from a local file and then
// from a WebDAV server.
class BackupPages : public ::testing::Test {
protected:
    BackupPages() { runTask(DataBaseUtils::init()); }
    ~BackupPages() override { DataBaseUtils::setDatabase(nullptr); }
    ScratchFolders folders;
    ToastSpy toasts;
};

TEST_F(BackupPages, BackUpRestoreAndShare) {
    SearchHistoryItem keyword;
    keyword.keyWord = QStringLiteral("风起");
    keyword.time = 1;
    runTask(SearchHistoryManage::addAndUpdateSearchKey(keyword));
    BackupController controller;
    // Without a backup the name is a text for display, not an empty string.
    EXPECT_EQ(controller.newestName(), QStringLiteral("没有备份"));
    runTask(controller.backup());
    EXPECT_EQ(controller.newestName(), QDate::currentDate().toString(u"yyyy-MM-dd"_qs) + u".zip"_qs);

    // The keyword is removed after the backup, so the one entry counted below can only have come
    // out of the file.
    runTask(SearchHistoryManage::remove(QStringLiteral("风起")));
    runTask(controller.restore(controller.files().front().absoluteFilePath()));
    EXPECT_TRUE(toasts.messages.contains(u"恢复成功"_qs));
    EXPECT_EQ(SearchHistoryManage::sortByTimeDesc().size(), 1u);
    // A file that is not there must end in a toast; an exception leaving restore() would fail the
    // test at this point.
    runTask(controller.restore(QDir(folders.root()).filePath(QStringLiteral("missing.zip"))));
    // Looks at the last message, since the success of the first restore is still in the list.
    EXPECT_TRUE(toasts.messages.last().startsWith(u"恢复失败!"_qs));

    QList<QUrl> opened;
    // Records the address instead of opening it and reports success; the override is tied to the
    // lifetime of this object.
    const Launcher::Override launcher([&](const QUrl& url) {
        opened << url;
        return true;
    });
    controller.shareNewest();
    ASSERT_EQ(opened.size(), 1);
    // What gets opened is the folder and not the file, so the newest backup must also have been
    // put into it.
    EXPECT_EQ(opened.front().toLocalFile(), BackupController::shareFolder());
    EXPECT_TRUE(QFile::exists(QDir(BackupController::shareFolder()).filePath(controller.newestName())));
}

TEST_F(BackupPages, TheBackupPageShowsItsLoadingStateWhileARestoreRuns) {
    BackupPage page;
    page.resize(420, 800);
    page.show();
    // The two switches say what they do on the page itself.
    for (const char* subtitle : {"是否每天自动备份数据", "备份或自动备份后自动上传至webdav"}) {
        // One visible label with the text is enough; others that are hidden or differ do not spoil
        // the result.
        bool shown = false;
        for (const QLabel* label : page.findChildren<QLabel*>())
            shown |= label->text() == QString::fromUtf8(subtitle) && label->isVisibleTo(&page);
        EXPECT_TRUE(shown) << subtitle;
    }
    runTask(page.controller()->backup());
    const auto* status = page.findChild<StatusView*>();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isVisibleTo(&page));
    // The task is kept instead of being run to its end, because the loading state must already
    // show when restore() returns. runTask() then finishes the same task, after which the state
    // must be gone.
    Task<> restoring = page.controller()->restore(page.controller()->files().front().absoluteFilePath());
    EXPECT_TRUE(status->isVisibleTo(&page));
    runTask(std::move(restoring));
    EXPECT_FALSE(status->isVisibleTo(&page));
    EXPECT_TRUE(toasts.messages.contains(u"恢复成功"_qs));
}

TEST_F(BackupPages, LocalBackupsNewestDateFirstAndOtherNamesLast) {
    QDir().mkpath(Backup::folder());
    for (const char* name : {"2026-01-05.zip", "notes.zip", "2026-12-01.zip", "2025-07-30.zip"}) {
        // The files are empty and made in mixed order, so neither content nor age gives the
        // expected order, only the date in the name. "notes" holds no date and goes last.
        QFile file(QDir(Backup::folder()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    BackupFileModel model;
    model.reload();
    QStringList names;
    // completeBaseName() drops the last suffix, so "2026-12-01.zip" reads "2026-12-01".
    for (int row = 0; row < model.rowCount(); ++row) names << model.file(row).completeBaseName();
    EXPECT_EQ(names, (QStringList{u"2026-12-01"_qs, u"2026-01-05"_qs, u"2025-07-30"_qs, u"notes"_qs}));
}

}  // namespace

#include "database/app_data_unique_mange.h"
#include "exchange/webdav.h"
#include "support/wait_until.h"
#include "support/webdav_server.h"

namespace {

TEST_F(BackupPages, RemoteBackupsAreListedRestoredAndDeleted) {
    WebDavServer server;
    ASSERT_TRUE(server.ready());
    // Works on a copy of the stored record, so the update below changes the three server fields
    // and keeps the others.
    AppDataUnique record = *AppDataUniqueMange::appDataUnique();
    record.webdavServer = server.address();
    record.webdavAccount = QString::fromLatin1(WebDavServer::account);
    record.webdavPassword = QString::fromLatin1(WebDavServer::password);
    runTask(AppDataUniqueMange::update(record));
    SearchHistoryItem keyword;
    keyword.keyWord = QStringLiteral("云涌");
    keyword.time = 1;
    runTask(SearchHistoryManage::addAndUpdateSearchKey(keyword));
    runTask(Backup::backup(false));
    ASSERT_TRUE(toasts.messages.contains(u"备份至webdav成功"_qs)) << toasts.messages.join(u' ').toStdString();
    runTask(SearchHistoryManage::remove(QStringLiteral("云涌")));

    WebdavManageView page;
    // The page fetches its list by itself once it is made, so the row appears some time later.
    ASSERT_TRUE(waitUntil([&] { return page.model()->rowCount() == 1; }));
    const QString title = page.model()->index(0).data().toString();
    // The uploaded name carries the platform, as in "2026-01-05.windows.zip", unlike the local
    // one. Only the start is compared, as the title may go on after the name.
    EXPECT_TRUE(title.startsWith(QDate::currentDate().toString(u"yyyy-MM-dd"_qs) + u".windows.zip"_qs));
    // Emptied here so that the success message found below belongs to this restore.
    toasts.messages.clear();
    // Kept by value: remove() takes the row out of the model, and the name is still needed
    // afterwards.
    const WebDavEntry entry = page.model()->entry(0);
    Task<> restoring = page.restore(entry, false);
    EXPECT_TRUE(page.findChild<StatusView*>()->isVisibleTo(&page)) << "the restore shows its loading state";
    EXPECT_FALSE(page.findChild<QListView*>()->isVisibleTo(&page));
    // The page must not be left while the restore is running.
    EXPECT_FALSE(page.canGoBack());
    runTask(std::move(restoring));
    EXPECT_TRUE(page.findChild<QListView*>()->isVisibleTo(&page));
    EXPECT_TRUE(toasts.messages.contains(u"恢复成功"_qs));
    EXPECT_EQ(SearchHistoryManage::sortByTimeDesc().size(), 1u);
    runTask(page.remove(entry));
    EXPECT_EQ(page.model()->rowCount(), 0);
    // Checks the server's own folder, since the empty model alone would not prove that the file
    // was deleted there.
    EXPECT_FALSE(QFile::exists(QDir(server.root()).filePath(u"KORVI/"_qs + entry.name)));

    // The address and account stay right, so the refusal can only come from the password.
    record.webdavPassword = QStringLiteral("wrong");
    runTask(AppDataUniqueMange::update(record));
    WebdavManageView refused;
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.join(u' ').contains(u"Webdav错误[Unauthorized]"_qs); }));
    EXPECT_EQ(refused.model()->rowCount(), 0);
}

}  // namespace
