// Backups: the archive round trip through the stores, archives of other tools, the daily automatic backup,
// and damaged or hostile archives.
#include "exchange/backup.h"

#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/search_history_item.h"
#include "database/site_rule_manage.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

class Backups : public ::testing::Test {
protected:
    Backups() { runTask(DataBaseUtils::init()); }
    ~Backups() override { DataBaseUtils::setDatabase(nullptr); }

    static void fill() {
        SiteRule rule = SiteRule::create({.siteName = QStringLiteral("书屋"), .siteId = QStringLiteral("r1")});
        SiteRule locked = SiteRule::create({.siteName = QStringLiteral("书屋"), .siteId = QStringLiteral("r2")});
        locked.passWord = QStringLiteral("秘密");
        runTask(SiteRuleManage::updateAll({rule, locked}));
        SearchItem work = SearchItem::create({.siteId = QStringLiteral("r1"),
                                              .name = QStringLiteral("风起"),
                                              .url = QStringLiteral("/b/1"),
                                              .siteType = 4});
        work.group = QStringLiteral("在读");
        work.durChapterIndex = 7;
        work.mutableChapters().resize(12);
        work.chaptersCount = 12;
        // A work as the reader leaves it: read, updated; the readers of a backup default these otherwise.
        work.updateTime = 5000;
        work.lastReadTime = 6000;
        work.switchNetworkAdapter = false;
        runTask(FavoriteManage::update(work));
        runTask(HistoryManage::update(work));
        SearchHistoryItem keyword;
        keyword.keyWord = QStringLiteral("风起");
        keyword.time = 1000;
        runTask(SearchHistoryManage::addAndUpdateSearchKey(keyword));
    }
    // Everything the backup holds, as its entries' bytes.
    static std::vector<Backup::Entry> snapshot() { return Backup::contents(); }

    ScratchFolders folders;
    ToastSpy toasts;
};

TEST_F(Backups, ABackupRestoresOnEmptyFoldersToTheSameLibrary) {
    fill();
    const std::vector<Backup::Entry> before = snapshot();
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[0].name, QStringLiteral("rule.json"));
    // The favourites, written on several threads, are the store's own backup entry.
    EXPECT_EQ(before[2].bytes.toStdString(),
              FavoriteManage::backup().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    runTask(Backup::backup(false));
    EXPECT_TRUE(toasts.messages.contains(u"备份成功"_qs)) << toasts.messages.join(u' ').toStdString();
    QFile file(Backup::fileOf(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray zip = file.readAll();
    EXPECT_EQ(AppDataUniqueMange::appDataUnique()->backupLastDay, QDate::currentDate().toString(u"yyyy-MM-dd"_qs));

    // The unzip tool accepts our archive.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("b.zip"));
    file.copy(copy);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), copy});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();

    // A new library, restored from the file, holds the same.
    DataBaseUtils::setDatabase(nullptr);
    ScratchFolders empty;
    runTask(DataBaseUtils::init());
    EXPECT_TRUE(snapshot().empty());
    EXPECT_TRUE(runTask(Backup::restore(zip, false)));
    const std::vector<Backup::Entry> after = snapshot();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].bytes.toStdString(), before[i].bytes.toStdString()) << after[i].name.toStdString();
    EXPECT_TRUE(AppDataUniqueMange::favoriteGroupModel()->groups->contains(u"在读"_qs));
}

TEST_F(Backups, ArchivesOfTheZipToolAndRulesAloneWhereverTheyStand) {
    fill();
    QTemporaryDir scratch;
    QDir(scratch.path()).mkpath(QStringLiteral("deep/er"));
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile out(scratch.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    for (const Backup::Entry& entry : snapshot())
        put(entry.name == u"rule.json" ? u"deep/er/rule.json"_qs : entry.name, entry.bytes);
    QProcess zip;
    zip.setWorkingDirectory(scratch.path());
    zip.start(QStringLiteral("zip"), {QStringLiteral("-qr"), QStringLiteral("made.zip"), QStringLiteral("history.json"),
                                      QStringLiteral("deep")});
    ASSERT_TRUE(zip.waitForFinished(20000));
    QFile made(scratch.filePath(QStringLiteral("made.zip")));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray bytes = made.readAll();

    DataBaseUtils::setDatabase(nullptr);
    ScratchFolders empty;
    runTask(DataBaseUtils::init());
    EXPECT_TRUE(runTask(Backup::restore(bytes, true)));
    EXPECT_EQ(SiteRuleManage::collection()->count(), 2) << "rule.json is found in its folder, after another entry";
    EXPECT_EQ(HistoryManage::list().size(), 0u) << "rules alone";
    const auto locked = runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("r2")));
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->isLocked());
}

TEST_F(Backups, TheAutomaticBackupRunsOncePerDayAndOnlyWhenOn) {
    runTask(Backup::backup(true));
    EXPECT_TRUE(QFile::exists(Backup::fileOf(QDate::currentDate()))) << "an empty library is backed up too";
    QFile::remove(Backup::fileOf(QDate::currentDate()));
    toasts.messages.clear();
    runTask(Backup::backup(true));
    EXPECT_FALSE(QFile::exists(Backup::fileOf(QDate::currentDate())));
    EXPECT_TRUE(toasts.messages.isEmpty());

    AppDataUnique off = *AppDataUniqueMange::appDataUnique();
    off.autoBackup = false;
    off.backupLastDay = QString();
    runTask(AppDataUniqueMange::update(off));
    runTask(Backup::backup(true));
    EXPECT_FALSE(QFile::exists(Backup::fileOf(QDate::currentDate())));
    runTask(Backup::backup(false));
    EXPECT_TRUE(QFile::exists(Backup::fileOf(QDate::currentDate()))) << "by hand it runs";
}

TEST_F(Backups, TwoAutomaticBackupsStartedTogetherWriteTheDayOnce) {
    toasts.messages.clear();
    Task<> first = Backup::backup(true);
    Task<> second = Backup::backup(true);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("备份成功")});
    EXPECT_EQ(AppDataUniqueMange::appDataUnique()->backupLastDay, QDate::currentDate().toString(u"yyyy-MM-dd"_qs));
}

TEST_F(Backups, DamagedHostileAndMisshapenArchivesLoseNothing) {
    fill();
    const QByteArray good = Backup::archive(snapshot(), QDateTime::currentDateTime());
    EXPECT_THROW(runTask(Backup::restore(good.left(good.size() / 2), false)), BackupError);
    EXPECT_THROW(runTask(Backup::restore("no zip at all", false)), BackupError);
    // An entry that says it unpacks to 4 GB is refused before anything is unpacked.
    QByteArray bomb = Backup::archive({{u"favorite.json"_qs, QByteArray(1000, ' ')}}, QDateTime::currentDateTime());
    for (const auto& [signature, offset] :
         {std::pair{QByteArray("PK\x03\x04"), 22}, std::pair{QByteArray("PK\x01\x02"), 24}}) {
        const qsizetype at = bomb.indexOf(signature);
        ASSERT_GE(at, 0);
        for (int i = 0; i < 4; ++i) bomb[at + offset + i] = char(0xFF);
    }
    EXPECT_THROW(runTask(Backup::restore(bomb, false)), BackupError);
    // A rule entry of the wrong shape: its store says so, the rest still comes in, and the restore is not whole.
    const QByteArray odd =
        Backup::archive({{u"rule.json"_qs, "[1,2]"}, {u"searchKeyWord.json"_qs, R"([{"time":1,"keyWord":"新词"}])"}},
                        QDateTime::currentDateTime());
    EXPECT_FALSE(runTask(Backup::restore(odd, false)));
    EXPECT_EQ(SiteRuleManage::collection()->count(), 2) << "the stored rules stay";
    bool found = false;
    for (const auto& entry : SearchHistoryManage::sortByTimeDesc()) found = found || entry.keyWord == u"新词";
    EXPECT_TRUE(found);
}

}  // namespace
