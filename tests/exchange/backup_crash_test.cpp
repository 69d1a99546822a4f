// A backup killed at any moment leaves the day's earlier archive whole: it is only ever replaced by a
// finished one. A restore killed at any moment leaves the library as it was, or as the archive makes it.
#include "exchange/backup.h"

#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/site_rule_manage.h"
#include "support/run_task.h"

#include "support/killed_writer.h"
#include "support/scratch.h"

#include "backup_crash_round.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <random>

TEST(BackupCrash, AKilledBackupLeavesTheEarlierArchiveWhole) {
    const ScratchFolders folders;
    const QString writerPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backup_crash_writer"));
    std::mt19937 random(20261229);
    std::uniform_int_distribution<int> linesBeforeKill(0, 2);
    std::uniform_int_distribution<int> extraMicroseconds(0, 60000);

    int announced = -1;  // the last round the writer said stands in place
    int killedWhileWriting = 0;
    for (int round = 0; round < 24; ++round) {
        const int lines = linesBeforeKill(random);
        const KilledWriter run =
            killWriter(writerPath, {folders.root(), QString::number(announced + 1)}, lines, extraMicroseconds(random));
        ASSERT_TRUE(run.fault.isEmpty()) << run.fault.toStdString();
        const int before = announced;
        for (const QByteArray& line : run.output.split('\n'))
            if (line.startsWith("wrote ")) announced = line.mid(6).toInt();
        if (announced == before) ++killedWhileWriting;

        QFile file(Backup::fileOf(BackupCrash::day));
        if (announced < 0 && !file.exists()) continue;  // killed before the first archive stood
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "an announced archive is gone";
        const std::vector<Backup::Entry> entries = Backup::entriesOf(file.readAll());
        ASSERT_EQ(entries.size(), 1u);
        const QByteArray& bytes = entries.front().bytes;
        const int stored = bytes.left(bytes.indexOf('\n')).mid(6).toInt();
        // The archive in place is the last announced one, or the next, renamed just before the kill.
        EXPECT_TRUE(stored == announced || stored == announced + 1) << stored << " after " << announced;
        EXPECT_EQ(bytes, BackupCrash::content(stored)) << "the archive of round " << stored << " is not whole";
        announced = stored;
    }
    EXPECT_GT(killedWhileWriting, 0) << "no kill fell inside a write";
}

namespace {

// Everything a library holds, as the entries of its backup.
std::vector<Backup::Entry> libraryAt(const QString& root) {
    const Folders::Override folders(root);
    runTask(DataBaseUtils::init());
    std::vector<Backup::Entry> entries = Backup::contents();
    DataBaseUtils::setDatabase(nullptr);
    return entries;
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)));
}

SearchItem work(const QString& site, int number, const QString& group) {
    SearchItem item = SearchItem::create({.siteId = site,
                                          .name = u"作品"_qs + QString::number(number),
                                          .url = u"/w/"_qs + QString::number(number),
                                          .siteType = 1});
    item.group = group;
    item.mutableChapters().resize(20);
    // A work as the reader leaves it: the readers of a backup default these otherwise.
    item.updateTime = 5000;
    item.lastReadTime = 6000;
    item.switchNetworkAdapter = false;
    return item;
}

}  // namespace

TEST(RestoreCrash, AKilledRestoreLeavesTheOldLibraryOrTheNewOneWhole) {
    const ScratchFolders folders;
    const QString writerPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("restore_crash_writer"));
    // The library before: two rules and a few favourites, one of which the archive holds too.
    const QString before = QDir(folders.root()).filePath(u"before"_qs);
    QString library;
    {
        const Folders::Override at(before);
        runTask(DataBaseUtils::init());
        library = Folders::applicationSupport();
        runTask(SiteRuleManage::updateAll({SiteRule::create({.siteName = u"旧"_qs, .siteId = u"old1"_qs}),
                                           SiteRule::create({.siteName = u"旧"_qs, .siteId = u"old2"_qs})}));
        for (int i = 0; i < 5; ++i) runTask(FavoriteManage::update(work(u"old1"_qs, i, u"旧组"_qs)));
        DataBaseUtils::setDatabase(nullptr);
    }
    // The archive: 400 favourites, rules and history, made in a library of its own.
    QByteArray zip;
    {
        const Folders::Override at(QDir(folders.root()).filePath(u"source"_qs));
        runTask(DataBaseUtils::init());
        std::vector<SiteRule> rules;
        for (int i = 0; i < 30; ++i)
            rules.push_back(SiteRule::create({.siteName = u"新"_qs, .siteId = u"new"_qs + QString::number(i)}));
        runTask(SiteRuleManage::updateAll(std::move(rules)));
        for (int i = 3; i < 403; ++i) {
            runTask(FavoriteManage::update(work(u"old1"_qs, i, u"新组"_qs)));
            if (i % 4 == 0) runTask(HistoryManage::update(work(u"old1"_qs, i, {})));
        }
        zip = Backup::archive(Backup::contents(), QDateTime::currentDateTime());
        DataBaseUtils::setDatabase(nullptr);
    }
    const QString archive = folders.file(u"archive.zip"_qs, zip);
    const QString libraryFolder = QDir(before).relativeFilePath(library);
    const auto round = [&](int number) {
        const QString root = QDir(folders.root()).filePath(u"round"_qs + QString::number(number));
        copyFolder(library, QDir(root).filePath(libraryFolder));
        return root;
    };
    const std::vector<Backup::Entry> old = libraryAt(round(-2));
    // The library as a whole restore leaves it, and how long that takes.
    const QString whole = round(-1);
    const KilledWriter uncut = killWriter(writerPath, {whole, archive}, 2, 0);
    ASSERT_TRUE(uncut.fault.isEmpty()) << uncut.fault.toStdString();
    const qsizetype at = uncut.output.indexOf("restored ");
    ASSERT_GE(at, 0) << uncut.output.toStdString();
    const int took = uncut.output.mid(at + 9).trimmed().toInt();
    const std::vector<Backup::Entry> restored = libraryAt(whole);
    ASSERT_NE(restored.size(), 0u);

    std::mt19937 random(20261230);
    std::uniform_int_distribution<int> delay(0, took + took / 4);
    int sawOld = 0;
    int sawNew = 0;
    for (int number = 0; number < 30; ++number) {
        const QString root = round(number);
        const KilledWriter run = killWriter(writerPath, {root, archive}, 1, delay(random));
        ASSERT_TRUE(run.fault.isEmpty()) << run.fault.toStdString();
        const std::vector<Backup::Entry> found = libraryAt(root);
        const auto same = [&](const std::vector<Backup::Entry>& expected) {
            if (found.size() != expected.size()) return false;
            for (size_t i = 0; i < found.size(); ++i)
                if (found[i].name != expected[i].name || found[i].bytes != expected[i].bytes) return false;
            return true;
        };
        if (same(old))
            ++sawOld;
        else if (same(restored))
            ++sawNew;
        else
            ADD_FAILURE() << "round " << number << ": a library that is neither the old one nor the restored one";
    }
    EXPECT_GT(sawOld, 0) << "no kill fell before the restore ended";
    EXPECT_GT(sawNew, 0) << "no kill fell after it";
}
