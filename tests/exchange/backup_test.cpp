// Backups: the archive round trip through the stores, archives of other tools, the daily automatic backup,
// and damaged or hostile archives.
#include "exchange/backup.h"

#include "database/app_data_unique_mange.h"
#include "database/book_mark_data_item.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/novel_content_filter.h"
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
    // What a reader keeps beside the shelf: a bookmark, a content filter, changed settings with a password,
    // and a local book's chapter, whose text is stored nowhere else.
    static void fillReading() {
        runTask(BookMarkDataItemManage::addBookMark(
            u"r1"_qs, u"/b/1"_qs, 4, {.chapterIndex = 3, .page = 2, .desc = u"第三章"_qs, .text = u"此处"_qs}));
        runTask(NovelContentFulterManage::update(
            {.src = u"广告.*"_qs, .to = u""_qs, .addTime = 42, .topTime = std::nullopt, .enable = true}));
        AppDataUnique changed = *AppDataUniqueMange::appDataUnique();
        changed.novelFontSize = 23.5;
        changed.webdavAccount = u"me"_qs;
        changed.webdavPassword = u"不外传"_qs;
        runTask(AppDataUniqueMange::update(changed));
        runTask(AppDataUniqueMange::addFavoriteGroup(u"空组"_qs));
        runTask(CacheDataItemManage::update({.siteId = CacheDataItemManage::localBook,
                                             .searchUrl = u"/books/风起.txt"_qs,
                                             .time = 7,
                                             .chapterIndex = 0,
                                             .content = uR"("第一章 风起\n正文")"_qs}));
        runTask(CacheDataItemManage::update(
            {.siteId = u"r1"_qs, .searchUrl = u"/b/1"_qs, .time = 7, .chapterIndex = 0, .content = u"\"网上\""_qs}));
    }
    // Everything the backup holds, as its entries' bytes.
    static std::vector<Backup::Entry> snapshot() { return Backup::contents(); }

    // A restore of `zip` is refused with a message that names `entry`, and the library is as it was.
    static void expectRefused(const QByteArray& zip, const QByteArray& entry) {
        const std::vector<Backup::Entry> before = snapshot();
        try {
            runTask(Backup::restore(zip, false));
            ADD_FAILURE() << "the archive was restored";
        } catch (const BackupError& error) {
            EXPECT_TRUE(QByteArray(error.what()).contains(entry)) << error.what();
        }
        const std::vector<Backup::Entry> after = snapshot();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].bytes.toStdString(), before[i].bytes.toStdString()) << after[i].name.toStdString();
    }

    ScratchFolders folders;
    ToastSpy toasts;
};

TEST_F(Backups, ABackupRestoresOnEmptyFoldersToTheSameLibrary) {
    fill();
    fillReading();
    const std::vector<Backup::Entry> before = snapshot();
    QStringList names;
    for (const auto& entry : before) names << entry.name;
    EXPECT_EQ(names,
              (QStringList{u"rule.json"_qs, u"history.json"_qs, u"favorite.json"_qs, u"searchKeyWord.json"_qs,
                           u"bookMark.json"_qs, u"contentFilter.json"_qs, u"setting.json"_qs, u"localBook.json"_qs}));
    // The password stays on this machine; the content cache of the web is no part of a backup.
    EXPECT_FALSE(before[6].bytes.contains("webdavPassword"));
    EXPECT_FALSE(before[7].bytes.contains("网上"));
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
    ASSERT_EQ(snapshot().size(), 1u) << "a new library holds its settings alone";
    runTask(Backup::restore(zip, false));
    const std::vector<Backup::Entry> after = snapshot();
    ASSERT_EQ(after.size(), before.size());
    // Every record comes back as it was; the settings gain the shelf's groups, which a restore adds.
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].name != u"setting.json")
            EXPECT_EQ(after[i].bytes.toStdString(), before[i].bytes.toStdString()) << after[i].name.toStdString();
    EXPECT_TRUE(AppDataUniqueMange::favoriteGroupModel()->groups->contains(u"在读"_qs));
    EXPECT_TRUE(AppDataUniqueMange::favoriteGroupModel()->groups->contains(u"空组"_qs));
    EXPECT_EQ(AppDataUniqueMange::appDataUnique()->novelFontSize, 23.5);
    EXPECT_EQ(AppDataUniqueMange::appDataUnique()->webdavAccount, u"me"_qs);
    EXPECT_NE(AppDataUniqueMange::appDataUnique()->webdavPassword, u"不外传"_qs);
    const auto chapter =
        CacheDataItemManage::getSync(CacheDataItem::idOf(CacheDataItemManage::localBook, u"/books/风起.txt"_qs, 0));
    ASSERT_TRUE(chapter);
    EXPECT_EQ(chapter->content, uR"("第一章 风起\n正文")"_qs);

    // An archive of the four entries alone, as older versions wrote it, restores as before and leaves the rest.
    const std::vector<Backup::Entry> four(before.begin(), before.begin() + 4);
    runTask(Backup::restore(Backup::archive(four, QDateTime::currentDateTime()), false));
    EXPECT_EQ(snapshot().size(), before.size());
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
    runTask(Backup::restore(bytes, true));
    EXPECT_EQ(SiteRuleManage::collection()->count(), 2) << "rule.json is found in its folder, after another entry";
    EXPECT_EQ(HistoryManage::list().size(), 0u) << "rules alone";
    const auto locked = runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("r2")));
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->isLocked());
}

TEST_F(Backups, TheAutomaticBackupRunsOncePerDayAndOnlyWhenOn) {
    fill();
    runTask(Backup::backup(true));
    EXPECT_TRUE(QFile::exists(Backup::fileOf(QDate::currentDate())));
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

// A new computer or a reinstall: the day's archive, brought from the old library, outlives the first start.
TEST_F(Backups, TheAutomaticBackupNeverReplacesAnArchiveThatHoldsMore) {
    fill();
    const QByteArray old = Backup::archive(snapshot(), QDateTime::currentDateTime());
    DataBaseUtils::setDatabase(nullptr);
    ScratchFolders fresh;
    runTask(DataBaseUtils::init());
    const QString freshPath = Backup::fileOf(QDate::currentDate());
    QDir().mkpath(QFileInfo(freshPath).absolutePath());
    const auto place = [&](const QByteArray& bytes) {
        QFile file(freshPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto onDisk = [&] {
        QFile file(freshPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // An empty library writes nothing and says nothing, with or without the day's file.
    runTask(Backup::backup(true));
    EXPECT_FALSE(QFile::exists(freshPath));
    place(old);
    runTask(Backup::backup(true));
    EXPECT_EQ(onDisk(), old);
    // Search keywords alone are no library either; nor is one rule where the archive holds two.
    SearchHistoryItem keyword;
    keyword.keyWord = QStringLiteral("新");
    keyword.time = 1;
    runTask(SearchHistoryManage::addAndUpdateSearchKey(keyword));
    runTask(Backup::backup(true));
    runTask(SiteRuleManage::updateAll({SiteRule::create({.siteName = u"一"_qs, .siteId = u"x"_qs})}));
    runTask(Backup::backup(true));
    EXPECT_EQ(onDisk(), old);
    // Nor is a library with as many rules and favourites as the archive, but other ones.
    runTask(SiteRuleManage::updateAll({SiteRule::create({.siteName = u"二"_qs, .siteId = u"y"_qs})}));
    ASSERT_EQ(SiteRuleManage::collection()->count(), 2);
    const SearchItem other =
        SearchItem::create({.siteId = u"x"_qs, .name = u"别的"_qs, .url = u"/o/1"_qs, .siteType = 4});
    runTask(FavoriteManage::update(other));
    runTask(HistoryManage::update(other));
    runTask(Backup::backup(true));
    EXPECT_EQ(onDisk(), old);
    // Neither is a file that cannot be read.
    place("not yet a zip");
    runTask(Backup::backup(true));
    EXPECT_EQ(onDisk(), QByteArray("not yet a zip"));
    EXPECT_TRUE(toasts.messages.isEmpty()) << toasts.messages.join(u' ').toStdString();
    EXPECT_TRUE(AppDataUniqueMange::appDataUnique()->backupLastDay.value_or(QString()).isEmpty());

    // Once the library is restored it holds as much, and the automatic backup writes the day again.
    place(old);
    runTask(Backup::restore(old, false));
    runTask(Backup::backup(true));
    EXPECT_NE(onDisk(), old);
    EXPECT_TRUE(toasts.messages.contains(u"备份成功"_qs));
    // By hand a backup that holds less is written, and the day's archive is kept beside it, where the page
    // of local backups lists it.
    const QByteArray fuller = onDisk();
    runTask(SiteRuleManage::clear());
    toasts.messages.clear();
    runTask(Backup::backup(false));
    EXPECT_NE(onDisk(), fuller);
    const QString keptName = QDate::currentDate().toString(u"yyyy-MM-dd"_qs) + u" (1).zip"_qs;
    QFile kept(QDir(Backup::folder()).filePath(keptName));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), fuller);
    EXPECT_EQ(toasts.messages,
              (QStringList{u"备份成功"_qs, u"今天较早的备份含有本资料库没有的记录, 已保留为 "_qs + keptName}));
    // One that lacks nothing of the day's archive replaces it, and keeps nothing more.
    runTask(Backup::backup(false));
    EXPECT_EQ(QDir(Backup::folder()).entryList(QDir::Files).size(), 2);
}

TEST_F(Backups, TwoAutomaticBackupsStartedTogetherWriteTheDayOnce) {
    fill();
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
    // A rule entry of the wrong shape refuses the whole archive, by name, and nothing of it is written.
    const QByteArray odd =
        Backup::archive({{u"rule.json"_qs, "[1,2]"}, {u"searchKeyWord.json"_qs, R"([{"time":1,"keyWord":"新词"}])"}},
                        QDateTime::currentDateTime());
    expectRefused(odd, "rule.json");
}

// One bad record, anywhere, refuses the archive before anything is written: the library stays as it was.
TEST_F(Backups, AnArchiveWithOneBadEntryChangesNothing) {
    fill();
    fillReading();
    const std::vector<Backup::Entry> good = snapshot();
    const auto with = [&](const QString& name, const QByteArray& bytes) {
        std::vector<Backup::Entry> entries = good;
        // Beside the bad entry, the history holds a work that is new to the library.
        for (auto& entry : entries)
            if (entry.name == name)
                entry.bytes = bytes;
            else if (entry.name == u"history.json")
                entry.bytes = R"([{"siteId":"r9","url":"/new","name":"新","siteType":1}])";
        return Backup::archive(entries, QDateTime::currentDateTime());
    };
    const QByteArray favorites = good[2].bytes;
    const std::vector<std::pair<QByteArray, QByteArray>> bad = {
        {"favorite.json", favorites.left(favorites.size() / 2)},  // half written
        {"favorite.json", "null"},
        {"favorite.json", R"([{"siteId":"r1","url":"/b/2","siteType":"four"}])"},  // a number of the wrong type
        {"favorite.json", "[1]"},
        {"bookMark.json", R"([7])"},
        {"localBook.json", "{}"},
        {"searchKeyWord.json", R"([{"time":"soon","keyWord":"x"}])"},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name.toStdString() + ": " + bytes.left(40).toStdString());
        expectRefused(with(QString::fromUtf8(name), bytes), name);
    }
}

// A stored entry with one changed digit: its checksum no longer matches, and the restore says which entry.
TEST_F(Backups, AChangedByteFailsItsChecksum) {
    fill();
    const QByteArray rules = snapshot().front().bytes;
    QByteArray zip = Backup::archive({{u"rule.json"_qs, rules}}, QDateTime::currentDateTime());
    // Stored without compression, so that the entry's text stands in the file as it is.
    QTemporaryDir scratch;
    QFile plain(scratch.filePath(u"rule.json"_qs));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(rules);
    plain.close();
    QProcess zipTool;
    zipTool.setWorkingDirectory(scratch.path());
    zipTool.start(u"zip"_qs, {u"-q0"_qs, u"stored.zip"_qs, u"rule.json"_qs});
    ASSERT_TRUE(zipTool.waitForFinished(20000));
    QFile stored(scratch.filePath(u"stored.zip"_qs));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    for (QByteArray archive : {zip, stored.readAll()}) {
        const qsizetype at = archive.indexOf("\"siteId\":\"r1");
        if (at >= 0) {
            archive[at + 11] = '2';  // the stored text: a rule of another identity, and a checksum that is off
        } else {  // the deflated one holds no plain text: a byte in the middle of its data changes instead
            const auto word = [&](qsizetype offset) {
                return qsizetype(uchar(archive[offset])) | qsizetype(uchar(archive[offset + 1])) << 8;
            };
            const qsizetype data = 30 + word(26) + word(28);
            const qsizetype middle = data + (word(18) | word(20) << 16) / 2;
            archive[middle] = char(archive[middle] ^ 0x10);
        }
        expectRefused(archive, "rule.json");
    }
}

// Only the names a restore reads are unpacked, each within its bound and all within the restore's.
TEST_F(Backups, ARestoreUnpacksOnlyWhatItReadsWithinItsBounds) {
    fill();
    const QByteArray zeros(8 << 20, '\0');
    // Ten large entries of names a restore skips: never unpacked, so the rules come in.
    std::vector<Backup::Entry> entries{{u"rule.json"_qs, R"({"a0":{"siteName":"新","siteId":"n1"}})"}};
    for (int i = 0; i < 10; ++i) entries.push_back({u"skipped"_qs + QString::number(i) + u".bin"_qs, zeros});
    runTask(Backup::restore(Backup::archive(entries, QDateTime::currentDateTime()), false));
    EXPECT_EQ(SiteRuleManage::collection()->count(), 3);
    // Entries a restore reads that say together they unpack past its bound: refused before any is unpacked.
    QByteArray big = Backup::archive({{u"localBook.json"_qs, "[]"},
                                      {u"localBook-1.json"_qs, "[]"},
                                      {u"localBook-2.json"_qs, "[]"},
                                      {u"localBook-3.json"_qs, "[]"},
                                      {u"localBook-4.json"_qs, "[]"},
                                      {u"localBook-5.json"_qs, "[]"},
                                      {u"localBook-6.json"_qs, "[]"}},
                                     QDateTime::currentDateTime());
    // Each one claims 500 MiB, within the bound of one entry.
    for (const QByteArray& signature : {QByteArray("PK\x03\x04"), QByteArray("PK\x01\x02")}) {
        const int offset = signature[2] == '\x03' ? 22 : 24;
        for (qsizetype at = big.indexOf(signature); at >= 0; at = big.indexOf(signature, at + 4)) {
            const quint32 size = 500u << 20;
            for (int i = 0; i < 4; ++i) big[at + offset + i] = char((size >> (8 * i)) & 0xFF);
        }
    }
    try {
        runTask(Backup::restore(big, false));
        ADD_FAILURE() << "restored";
    } catch (const BackupError& error) {
        EXPECT_STREQ(error.what(), "备份解压后过大");
    }
}

}  // namespace
