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

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {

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
    EXPECT_EQ(controller.newestName(), QStringLiteral("没有备份"));
    runTask(controller.backup());
    EXPECT_EQ(controller.newestName(), QDate::currentDate().toString(u"yyyy-MM-dd"_qs) + u".zip"_qs);

    runTask(SearchHistoryManage::remove(QStringLiteral("风起")));
    runTask(controller.restore(controller.files().front().absoluteFilePath()));
    EXPECT_TRUE(toasts.messages.contains(u"恢复成功"_qs));
    EXPECT_EQ(SearchHistoryManage::sortByTimeDesc().size(), 1u);
    runTask(controller.restore(QDir(folders.root()).filePath(QStringLiteral("missing.zip"))));
    EXPECT_TRUE(toasts.messages.last().startsWith(u"恢复失败!"_qs));

    QList<QUrl> opened;
    const Launcher::Override launcher([&](const QUrl& url) {
        opened << url;
        return true;
    });
    controller.shareNewest();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().toLocalFile(), BackupController::shareFolder());
    EXPECT_TRUE(QFile::exists(QDir(BackupController::shareFolder()).filePath(controller.newestName())));
}

TEST_F(BackupPages, LocalBackupsNewestDateFirstAndOtherNamesLast) {
    QDir().mkpath(Backup::folder());
    for (const char* name : {"2026-01-05.zip", "notes.zip", "2026-12-01.zip", "2025-07-30.zip"}) {
        QFile file(QDir(Backup::folder()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    BackupFileModel model;
    model.reload();
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) names << model.file(row).completeBaseName();
    EXPECT_EQ(names, (QStringList{u"2026-12-01"_qs, u"2026-01-05"_qs, u"2025-07-30"_qs, u"notes"_qs}));
}

}  // namespace
