// Backing up from the settings tab and restoring from the page of local backups brings the shelf back, and
// a library filled as a user fills it comes back whole on a new computer, from the local archive and from
// a WebDAV server.
#include "journey.h"

#include "api/content_manage.h"
#include "database/app_data_unique_mange.h"
#include "database/book_mark_data_item.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/novel_content_filter.h"
#include "database/site_rule_manage.h"
#include "exchange/backup.h"
#include "exchange/local_book.h"
#include "exchange/webdav.h"
#include "page/backup/backup_controller.h"
#include "page/backup/backup_page.h"
#include "support/epub_books.h"
#include "support/run_task.h"
#include "support/toast_spy.h"
#include "support/webdav_server.h"
#include "widget/navigator.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QListView>
#include <QMenu>

TEST_F(Journey, ABackupFromTheSettingsTabRestoresTheShelf) {
    launch();
    SearchItem work = SearchItem::create(
        {.siteId = QStringLiteral("r1"), .name = QStringLiteral("风起"), .url = QStringLiteral("/b/1"), .siteType = 4});
    work.group = QStringLiteral("在读");
    // Chapter index 3 of 9 blank chapters: both numbers are looked for again after the restore.
    work.durChapterIndex = 3;
    work.mutableChapters().resize(9);
    runTask(FavoriteManage::update(work));
    runTask(
        SiteRuleManage::update(SiteRule::create({.siteName = QStringLiteral("书屋"), .siteId = QStringLiteral("r1")})));
    // One spy serves both waits below without being cleared, since the backup and the restore
    // report with different messages.
    ToastSpy toasts;

    openTab(QStringLiteral("我的"));
    clickText(QStringLiteral("备份管理"));
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/backup"; }));
    clickText(QStringLiteral("备份"));
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(u"备份成功"_qs); }));

    // With works and rules both emptied, whatever the checks at the end find must have come out of
    // the archive.
    runTask(FavoriteManage::clear());
    runTask(SiteRuleManage::clear());
    clickText(QStringLiteral("管理备份"));
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/BackupMangageView"; }));
    auto* page = qobject_cast<BackupMangageView*>(navigator()->currentPage());
    // The page and its first row are proven before index(0, 0) is used. The list may hold more
    // than one backup.
    ASSERT_TRUE(page && page->model()->rowCount() >= 1);
    auto* list = page->findChild<QListView*>();
    // Item views take mouse events on their viewport, and visualRect gives its result in the
    // viewport's coordinates.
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

namespace {

// An entry of a restored library, less the times and switch that the readers of works fill in where the
// original left them unset: a work read back is the same work.
std::string comparable(const Backup::Entry& restored, const Backup::Entry& original) {
    // Ordered JSON keeps the keys in the order they were written. A default nlohmann object would
    // sort them, and the text could no longer equal the original bytes.
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(restored.bytes.toStdString());
    const nlohmann::ordered_json was = nlohmann::ordered_json::parse(original.bytes.toStdString());
    // Items are paired by position, so arrays of different lengths are left alone and show up as a
    // difference. A key goes only where the original lacks it: {"name":"a"} restored as
    // {"name":"a","updateTime":5} becomes equal again, while an original updateTime of 3 restored
    // as 5 still fails.
    if (value.is_array() && was.is_array() && value.size() == was.size())
        for (size_t i = 0; i < value.size(); ++i)
            for (const char* key : {"updateTime", "lastReadTime", "switchNetworkAdapter"})
                if (value[i].is_object() && was[i].is_object() && !was[i].contains(key)) value[i].erase(key);
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

// The library is filled with each kind of record and backed up once, and its entries are kept in
// `before`. Then each copy of the archive is restored into a fresh database and the entries
// compared.
TEST_F(Journey, ALibraryComesBackWholeOnANewComputerFromTheArchiveAndFromWebDav) {
    WebDavServer server;
    ASSERT_TRUE(server.ready());
    launch();
    SiteRule plain = SiteRule::create({.siteName = u"书屋"_qs, .siteId = u"r1"_qs});
    SiteRule locked = SiteRule::create({.siteName = u"锁"_qs, .siteId = u"r2"_qs});
    // The password is what makes this rule locked, which is checked again after each restore.
    locked.passWord = u"秘密"_qs;
    runTask(SiteRuleManage::updateAll({plain, locked}));
    // Two works in two groups, each put on the shelf and in the history, with the address doubling
    // as the name.
    for (const auto& [url, group] : {std::pair{"/b/1", "在读"}, std::pair{"/b/2", "完结"}}) {
        SearchItem work = SearchItem::create(
            {.siteId = u"r1"_qs, .name = QString::fromUtf8(url), .url = QString::fromUtf8(url), .siteType = 4});
        work.group = QString::fromUtf8(group);
        work.durChapterIndex = 2;
        work.mutableChapters().resize(5);
        runTask(FavoriteManage::addFavorite(work));
        runTask(HistoryManage::update(work));
    }
    runTask(BookMarkDataItemManage::addBookMark(u"r1"_qs, u"/b/1"_qs, 4,
                                                {.chapterIndex = 2, .page = 1, .text = u"此处"_qs}));
    runTask(NovelContentFulterManage::update({.src = u"广告"_qs, .to = u""_qs, .addTime = 1, .enable = true}));
    // Works on a copy of the current settings, so fields not named here keep their values. WebDAV
    // has to be enabled before the backup below, which then uploads as well.
    AppDataUnique settings = *AppDataUniqueMange::appDataUnique();
    settings.novelFontSize = 26.0;
    settings.novelHeight = 1.8;
    settings.enableWebdav = true;
    settings.webdavServer = server.address();
    settings.webdavAccount = QString::fromLatin1(WebDavServer::account);
    settings.webdavPassword = QString::fromLatin1(WebDavServer::password);
    runTask(AppDataUniqueMange::update(settings));
    // Two chapter headings, because the loop below reads the chapter at index 1.
    const QString txt = folders.file(u"风起.txt"_qs, "第一章 风起\n云涌。\n第二章 雨落\n水流。\n");
    const QString epub = folders.file(u"书.epub"_qs, SampleEpub::epub3());
    runTask(LocalBooks::store(LocalBooks::parseText(txt)));
    runTask(LocalBooks::store(LocalBooks::parseEpub(epub)));

    ToastSpy toasts;
    runTask(Backup::backup(false));
    EXPECT_TRUE(toasts.messages.contains(u"备份至webdav成功"_qs)) << toasts.messages.join(u' ').toStdString();
    // Taken from the live library before the loop replaces the database, as the yardstick for both
    // restores.
    const std::vector<Backup::Entry> before = Backup::contents();
    QFile archive(Backup::fileOf(QDate::currentDate()));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray local = archive.readAll();
    const QByteArray remote = runTask(WebDavClient(server.address(), QString::fromLatin1(WebDavServer::account),
                                                   QString::fromLatin1(WebDavServer::password))
                                          .download(WebDavBackup::fileOf(QDate::currentDate())));
    // The upload must match the local archive byte for byte, so the two passes of the loop differ
    // only in where the bytes came from.
    EXPECT_EQ(remote, local);

    for (const QByteArray& zip : {local, remote}) {
        // The old database is dropped before the scratch folders change, so that init opens a new
        // one in the folders of `newComputer`.
        DataBaseUtils::setDatabase(nullptr);
        const ScratchFolders newComputer;
        runTask(DataBaseUtils::init());
        runTask(Backup::restore(zip, false));
        const std::vector<Backup::Entry> after = Backup::contents();
        // Must stop the test on a mismatch, as the loop below indexes both lists with the same
        // position.
        ASSERT_EQ(after.size(), before.size());
        // The settings entry is left out of the text comparison; a few of its fields are checked
        // one by one afterwards.
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i].name != u"setting.json")
                EXPECT_EQ(comparable(after[i], before[i]), before[i].bytes.toStdString())
                    << after[i].name.toStdString();
        const AppDataUnique& restored = *AppDataUniqueMange::appDataUnique();
        EXPECT_EQ(restored.novelFontSize, 26.0);
        EXPECT_EQ(restored.novelHeight, 1.8);
        EXPECT_EQ(restored.webdavServer, server.address());
        // This group was carried only by the second work.
        EXPECT_TRUE(AppDataUniqueMange::favoriteGroupModel()->groups->contains(u"完结"_qs));
        EXPECT_TRUE(runTask(SiteRuleManage::findSiteRuleWithId(u"r2"_qs))->isLocked());
        // The local books read, their files gone or not.
        for (const QString& path : {txt, epub}) {
            // The record key is computed again from the file path, so a restored book must be
            // found under the same id it was stored with.
            const auto shelved = FavoriteManage::collection().get(FavoriteItem{LocalBooks::workOf(path)}.recordId());
            ASSERT_TRUE(shelved && shelved->searchItem) << path.toStdString();
            SearchItem book = *shelved->searchItem;
            book.durChapterIndex = 1;
            const auto text = runTask(ContentManage::loadContent(book));
            ASSERT_TRUE(text) << path.toStdString();
            EXPECT_FALSE(text->isEmpty()) << path.toStdString();
        }
        // Let go before `newComputer` is destroyed at the end of this pass.
        DataBaseUtils::setDatabase(nullptr);
    }
    // The loop leaves no database set, so one is opened again before the test ends.
    runTask(DataBaseUtils::init());
}

// A new computer, or a reinstall on the same day: the day's archive, brought from the old library, is what the
// first start finds beside an empty library. The start's own backup leaves it as it was.
TEST_F(Journey, TheFirstStartOnEmptyFoldersLeavesTheDaysArchiveAsItWas) {
    launch();
    runTask(FavoriteManage::update(SearchItem::create({.siteId = QStringLiteral("r1"),
                                                       .name = QStringLiteral("风起"),
                                                       .url = QStringLiteral("/b/1"),
                                                       .siteType = 4})));
    runTask(
        SiteRuleManage::update(SiteRule::create({.siteName = QStringLiteral("书屋"), .siteId = QStringLiteral("r1")})));
    runTask(Backup::backup(false));
    quit();
    // The path is spelled out here instead of asked from Backup::fileOf, so the test also pins the
    // folder and the name pattern of the archive.
    QFile archive(QDir(Folders::documents())
                      .filePath(QStringLiteral("korvi/backup/") + QDate::currentDate().toString(u"yyyy-MM-dd") +
                                QStringLiteral(".zip")));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray kept = archive.readAll();
    // QFile refuses to open twice. Closing it lets the same object be opened again below and read
    // from the start.
    archive.close();
    // Guards the final comparison against holding for an empty or near-empty file.
    ASSERT_GT(kept.size(), 100);

    // Only the application support folder goes. The archive lies under the documents folder and
    // stays for the next start to find.
    ASSERT_TRUE(QDir(Folders::applicationSupport()).removeRecursively());  // the library of a new computer
    launch();
    // Shows that the start really had an empty library, and that it didn't restore the archive by
    // itself.
    EXPECT_TRUE(FavoriteManage::list().empty());
    quit();  // everything the start began, its backup too, has finished
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_EQ(archive.readAll(), kept) << "the first start replaced the day's archive";
}

// A reader with more than 600 MB of local books: the backup holds their chapters in parts a restore reads back,
// and the library comes back whole on empty folders.
TEST_F(Journey, LocalBooksOfMoreThan600MBBackUpAndRestoreOnEmptyFolders) {
    launch();
    // At about 1 MiB each, 620 chapters come to roughly 620 MiB.
    constexpr int chapters = 620;
    const auto chapterText = [](int index) {
        // About 1 MiB of JSON text, different for each chapter.
        const QString line = u"第"_qs + QString::number(index) + u"章 风起云涌, 雨落水流。\\n"_qs;
        // The repeat count is worked out in UTF-8 bytes. For index 7 a line is 39 bytes, so it is
        // repeated 1048576 / 39 = 26886 times, giving 1048554 bytes plus the two quotes. The line
        // ends in a backslash and an n, not a real line break, which keeps the content a valid
        // JSON string.
        return u"\""_qs + line.repeated(int((1 << 20) / (line.toUtf8().size()))) + u"\""_qs;
    };
    const QString path = u"/books/长篇.txt"_qs;
    // Stored in batches so that the whole text is never held in one vector: twelve batches of 50
    // chapters and a last one of 20.
    for (int start = 0; start < chapters; start += 50) {
        std::vector<CacheDataItem> batch;
        for (int i = start; i < std::min(chapters, start + 50); ++i)
            batch.push_back({.siteId = CacheDataItemManage::localBook,
                             .searchUrl = path,
                             .time = 1,
                             .chapterIndex = i,
                             .content = chapterText(i)});
        runTask(CacheDataItemManage::collection().putAll(std::move(batch)));
    }
    // The shelf entry carries the same siteId and path as the chapters, which ties the book to its
    // cached text.
    runTask(FavoriteManage::update(SearchItem::create(
        {.siteId = CacheDataItemManage::localBook, .name = u"长篇"_qs, .url = path, .siteType = 1})));
    quit();

    // Set up before the launch, so messages from the start's own backup can be shown if the wait
    // fails.
    ToastSpy toasts;
    launch();
    // Waits up to five minutes for the file to appear. Its bytes are read only after quit, once
    // the backup has finished.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(Backup::fileOf(QDate::currentDate())); }, 300000))
        << "the start's own backup: " << toasts.messages.join(u' ').toStdString();
    quit();
    QFile archive(Backup::fileOf(QDate::currentDate()));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray zip = archive.readAll();
    archive.close();
    QStringList parts;
    for (const Backup::Entry& entry : Backup::entriesOf(zip))
        if (entry.name.startsWith(u"localBook")) parts << entry.name;
    // At least nine parts for about 620 MiB means an average of no more than 69 MiB each.
    EXPECT_GT(parts.size(), 8) << "parts within a restore's bound";

    // Empty folders, and the archive restored from the backup page's controller.
    ASSERT_TRUE(QDir(Folders::applicationSupport()).removeRecursively());
    launch();
    // The day's archive is still in the documents folder, so this also shows that the chapters
    // found later come from the explicit restore.
    EXPECT_EQ(CacheDataItemManage::collection().count(), 0);
    const QString copy = folders.file(u"restore.zip"_qs, zip);
    BackupController controller;
    // Drops what the earlier starts reported, so the success message below belongs to this
    // restore.
    toasts.messages.clear();
    runTask(controller.restore(copy), 300000);
    EXPECT_TRUE(toasts.messages.contains(u"恢复成功"_qs)) << toasts.messages.join(u' ').toStdString();
    const auto restored = CacheDataItemManage::collection().whereIndexEquals("siteId", CacheDataItemManage::localBook);
    ASSERT_EQ(restored.size(), std::size_t(chapters));
    // Comparing a sample is enough to notice swapped or cut chapters without building all the text
    // again: indexes 0, 97, 194, 291, 388, 485 and 582, plus the last, 619. The expected text
    // comes from the same function that filled the library.
    for (const CacheDataItem& chapter : restored)
        if (chapter.chapterIndex % 97 == 0 || chapter.chapterIndex == chapters - 1)
            EXPECT_EQ(chapter.content, chapterText(int(chapter.chapterIndex))) << chapter.chapterIndex;
    EXPECT_EQ(FavoriteManage::list().size(), 1u);
}
