// WebDAV backups against a real server on loopback (rclone serve webdav): upload, list, download, delete,
// the upload that follows a backup, a wrong password and a server that is down.
#include "exchange/webdav.h"
#include "exchange/backup.h"

#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/site_rule_manage.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"
#include "support/webdav_server.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {

// Each test gets its own server, scratch folders and toast record. The members are built before
// the constructor body runs, so the database is initialised with the scratch folders in place, and
// the destructor body uninstalls it before they are torn down.
class WebDav : public ::testing::Test {
protected:
    WebDav() {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(server.ready());
        runTask(DataBaseUtils::init());
    }
    ~WebDav() override { DataBaseUtils::setDatabase(nullptr); }
    QString address() const { return server.address(); }
    // Edits a copy of the current settings record and stores it through update, so the other
    // settings stay as they were. It needs an installed database, and must be called again after a
    // test installs another one.
    static void configure(const QString& server, const QString& password) {
        AppDataUnique record = *AppDataUniqueMange::appDataUnique();
        record.webdavServer = server;
        record.webdavAccount = QStringLiteral("reader");
        record.webdavPassword = password;
        record.enableWebdav = true;
        runTask(AppDataUniqueMange::update(record));
    }

    WebDavServer server;
    ScratchFolders folders;
    ToastSpy toasts;
};

TEST_F(WebDav, UploadListDownloadAndDelete) {
    WebDavClient client(address(), QStringLiteral("reader"), QStringLiteral("open-sesame"));
    runTask(client.createFolder(WebDavBackup::folder()));
    runTask(client.createFolder(WebDavBackup::folder()));  // an existing folder is no failure
    // 22 bytes: the 4-byte signature and 18 zeros form the end record of a ZIP archive without
    // entries, the smallest valid one.
    const QByteArray bytes("PK\x05\x06" + QByteArray(18, '\0'));
    runTask(client.upload(WebDavBackup::fileOf(QDate(2026, 3, 5)), bytes));
    // One byte longer than the first upload, so the download below also shows that the right file
    // came back.
    runTask(client.upload(WebDavBackup::fileOf(QDate(2026, 3, 6)), bytes + "x"));
    const auto entries = runTask(client.list(WebDavBackup::folder()));
    // Fatal on a mismatch, since entries.front() below needs a non-empty list.
    ASSERT_EQ(entries.size(), 2u);
    QStringList names;
    for (const auto& entry : entries) names << entry.name;
    // Sorted because the test does not rely on the order in which the server lists its files.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"2026-03-05.windows.zip"_qs, u"2026-03-06.windows.zip"_qs}));
    EXPECT_TRUE(entries.front().modified.has_value());
    EXPECT_EQ(runTask(client.download(WebDavBackup::fileOf(QDate(2026, 3, 5)))), bytes);
    runTask(client.remove(WebDavBackup::fileOf(QDate(2026, 3, 5))));
    runTask(client.remove(WebDavBackup::fileOf(QDate(2026, 3, 5))));  // already gone: no failure
    EXPECT_EQ(runTask(client.list(WebDavBackup::folder())).size(), 1u);
}

TEST_F(WebDav, ABackupIsUploadedAndAWrongPasswordIsReportedWithoutIt) {
    configure(address(), QStringLiteral("open-sesame"));
    runTask(Backup::backup(false));
    EXPECT_TRUE(toasts.messages.contains(u"备份至webdav成功"_qs)) << toasts.messages.join(u' ').toStdString();
    // Read from the folder the server serves, not through the client, so a fault shared by upload
    // and download could not hide here.
    QFile remote(
        QDir(server.root())
            .filePath(QStringLiteral("KORVI/%1.windows.zip").arg(QDate::currentDate().toString(u"yyyy-MM-dd"_qs))));
    QFile local(Backup::fileOf(QDate::currentDate()));
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly) && local.open(QIODevice::ReadOnly));
    EXPECT_EQ(remote.readAll(), local.readAll());

    // Messages pile up across backups; clearing them lets the exact count and positions below
    // speak for the next run alone.
    toasts.messages.clear();
    configure(address(), QStringLiteral("wrong-secret"));
    runTask(Backup::backup(false));
    // The local backup succeeds and is reported first; the refused upload adds a second message
    // and does not undo it.
    ASSERT_EQ(toasts.messages.size(), 2) << toasts.messages.join(u' ').toStdString();
    EXPECT_EQ(toasts.messages[0], QStringLiteral("备份成功"));
    EXPECT_EQ(toasts.messages[1], QStringLiteral("备份Webdav错误[Unauthorized]!请检查账号或应用密码是否正确!"));
    // The password must not leak into anything shown to the user.
    EXPECT_FALSE(toasts.messages.join(u' ').contains(u"wrong-secret"_qs));

    // Without a password nothing is uploaded and nothing is said of WebDAV.
    toasts.messages.clear();
    configure(address(), QString());
    runTask(Backup::backup(false));
    EXPECT_EQ(toasts.messages, QStringList{u"备份成功"_qs});
}

// A second computer with a fresh library backs up on the same day: the remote archive of the first stays.
TEST_F(WebDav, ASecondComputerNeverOverwritesTheDaysRemoteArchive) {
    // Three records that the second library will lack; they are what makes the first archive worth
    // protecting.
    std::vector<SiteRule> rules;
    for (int i = 0; i < 3; ++i)
        rules.push_back(SiteRule::create({.siteName = u"规则"_qs, .siteId = u"r"_qs + QString::number(i)}));
    runTask(SiteRuleManage::updateAll(rules));
    configure(address(), QStringLiteral("open-sesame"));
    runTask(Backup::backup(false));
    // Keeps what follows the last slash, the bare file name, since the lambda below adds the
    // folder itself.
    const QString name = WebDavBackup::fileOf(QDate::currentDate()).section(u'/', -1);
    // Reads the archive from the server's own disk. A file that cannot be opened gives an empty
    // array, hence the check that first is not empty: otherwise two missing files would compare
    // equal.
    const auto remote = [&](const QString& file) {
        QFile stored(QDir(server.root()).filePath(u"KORVI/"_qs + file));
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    };
    const QByteArray first = remote(name);
    ASSERT_FALSE(first.isEmpty());

    // The first library is let go before the folders change, so that init opens a new one under
    // secondComputer.
    DataBaseUtils::setDatabase(nullptr);
    const ScratchFolders secondComputer;
    runTask(DataBaseUtils::init());
    runTask(SiteRuleManage::updateAll({SiteRule::create({.siteName = u"新"_qs, .siteId = u"n"_qs})}));
    // The settings went with the first library, so the new one has to be told of the server again.
    configure(address(), QStringLiteral("open-sesame"));
    toasts.messages.clear();
    // With true, the conflict is reported and the remote file left alone; with false, as further
    // down, the upload goes ahead after the older archive is set aside.
    runTask(Backup::backup(true));
    EXPECT_EQ(toasts.messages, (QStringList{u"备份成功"_qs, u"webdav上今天的备份含有本资料库没有的记录, 未覆盖"_qs}));
    EXPECT_EQ(remote(name), first);

    // Asked for, the backup is uploaded, and the first computer's archive is kept beside it.
    toasts.messages.clear();
    runTask(Backup::backup(false));
    // The predicate answers false for whatever name it is given, so this yields the name expected
    // when no earlier aside copy is in the way.
    const QString kept = Backup::asideName(name, [](const QString&) { return false; });
    EXPECT_EQ(remote(kept), first);
    EXPECT_NE(remote(name), first);
    EXPECT_TRUE(toasts.messages.contains(u"webdav上今天较早的备份含有本资料库没有的记录, 已保留为 "_qs + kept))
        << toasts.messages.join(u' ').toStdString();
    EXPECT_TRUE(toasts.messages.contains(u"备份至webdav成功"_qs));
}

// Two failures share one error type: a server that does not answer, and an answer that is no
// listing. The second must throw rather than pass as an empty folder, and needs no server, as the
// text is parsed directly.
TEST_F(WebDav, AServerThatIsDownCostsAMessage) {
    server.stop();
    WebDavClient client(address(), QStringLiteral("reader"), QStringLiteral("open-sesame"));
    EXPECT_THROW(runTask(client.list(WebDavBackup::folder())), WebDavError);
    EXPECT_THROW(WebDavClient::parseListing("<html>no listing</html>", u"/KORVI/"_qs), WebDavError);
}

}  // namespace
