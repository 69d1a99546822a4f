// The favourites shelf: groups, order, the update check against the sample site, and the batch operations,
// on a real store.
#include "page/favorite/favorite_controller.h"

#include "api/script/js_engine_pool.h"
#include "companion/companion_support.h"
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/site_rule_manage.h"
#include "library.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

// Each test stores works through FavoriteManage, then waits for a FavoriteController to show them
// before acting on it. Changes reach the shelf and the store asynchronously, so results are polled
// for instead of being read at once. The destructor lets background work, events and writes finish
// in turn before it closes the store they use.
class Shelf : public ::testing::Test {
protected:
    Shelf() {
        ensureCompanion();
        runTask(DataBaseUtils::init());
    }
    ~Shelf() override {
        // The day's backup of the shelf may still be at work: it ends, its day stored, before the library closes.
        QThreadPool::globalInstance()->waitForDone();
        // Tasks that have just ended may have left results for this thread's event loop, so those
        // are handled before the last write is awaited. The second round takes up what the writes
        // themselves set off.
        settleEvents();
        runTask(DataBaseUtils::require().write([](Store::WriteTransaction&) {}));
        settleEvents();
        JsEnginePool::instance().closeAll();
        DataBaseUtils::setDatabase(nullptr);
    }

    // The site id is fixed, so an update check works only in tests that have stored the
    // sample-novel rule. A group left out stays unset, which is kept apart from an empty one.
    static SearchItem work(const char* url, const char* name, Text group = std::nullopt) {
        SearchItem made = SearchItem::create({.siteId = QStringLiteral("sample-novel"),
                                              .name = QString::fromUtf8(name),
                                              .url = QString::fromUtf8(url),
                                              .siteType = SiteType::novel});
        made.group = std::move(group);
        return made;
    }
    // Different addresses of one book of the sample site: each is a favourite of its own, and each gains
    // chapters at an update.
    static std::vector<SearchItem> copiesOfABook(int count) {
        std::vector<SearchItem> works;
        for (int i = 0; i < count; ++i) {
            // For i = 7 this gives /copy7/../novel/book/3 with the name 第7本. Once the dots are
            // resolved the path is /novel/book/3, while as text it differs from the other copies.
            const QByteArray url = "/copy" + QByteArray::number(i) + "/../novel/book/3";
            works.push_back(work(url.constData(), ("第" + std::to_string(i) + "本").c_str()));
        }
        return works;
    }
    static void store(std::vector<SearchItem> works) { runTask(FavoriteManage::updateAll(std::move(works))); }
    static QStringList names(const FavoriteController& shelf) {
        QStringList out;
        for (const auto& shown : shelf.works()) out << shown->name.value_or(QString());
        return out;
    }
    // Waits until the shelf shows exactly this many works. The ASSERT inside leaves only this
    // function, so after a failure the test still runs on.
    static void settle(FavoriteController& shelf, int count) {
        ASSERT_TRUE(waitUntil([&] { return int(shelf.works().size()) == count; })) << shelf.works().size();
    }

    // Members are destroyed after the destructor body, so the folders outlast the closing of the
    // store.
    ScratchFolders folders;
    ToastSpy toasts;
};

TEST_F(Shelf, GroupsShowTheirWorksExactly) {
    // Four kinds of group: unset, empty, two groups joined by a bar, and one group whose name
    // merely looks like the two joined.
    store({work("/1", "无组"), work("/2", "空组", QString()), work("/3", "甲乙", QStringLiteral("甲|乙")),
           work("/4", "甲乙连写", QStringLiteral("甲乙"))});
    FavoriteController shelf;
    settle(shelf, 4);
    // An unset current group means all works and an empty one means those without a group, whether
    // theirs is unset or empty. Names match as a whole between bars: 甲 finds "甲|乙" but not "甲乙".
    const struct {
        Text current;
        QString title;
        QStringList shown;
    } cases[] = {
        {std::nullopt, QStringLiteral("所有收藏"), {}},
        {QString(), QStringLiteral("未分组"), {QStringLiteral("无组"), QStringLiteral("空组")}},
        {QStringLiteral("甲"), QStringLiteral("分组::甲"), {QStringLiteral("甲乙")}},
        {QStringLiteral("甲乙"), QStringLiteral("分组::甲乙"), {QStringLiteral("甲乙连写")}},
    };
    for (const auto& row : cases) {
        shelf.selectGroup(row.current);
        EXPECT_EQ(shelf.groupName(), row.title);
        if (row.current) {
            QStringList shown = names(shelf);
            // Both lists are sorted because this test is about which works belong to a group, not
            // about their order.
            shown.sort();
            QStringList expected = row.shown;
            expected.sort();
            EXPECT_EQ(shown, expected) << row.title.toStdString();
        } else {
            // The row for all works leaves its list of names empty, so only the count is compared.
            EXPECT_EQ(shelf.works().size(), 4u);
        }
    }
}

TEST_F(Shelf, SortsAreStableWithAbsentKeysLast) {
    std::vector<std::shared_ptr<SearchItem>> works;
    for (const auto& [name, read] : std::vector<std::pair<const char*, Int>>{
             {"未读一", std::nullopt}, {"早", 100}, {"未读二", std::nullopt}, {"晚", 300}, {"同晚", 300}}) {
        // The works can share one address because they are sorted directly and never stored.
        auto item = std::make_shared<SearchItem>(work("/x", name));
        item->lastReadTime = read;
        works.push_back(item);
    }
    // Order 0 puts the latest read first: 300, 300, 100, then the two never read. 晚 stays before
    // 同晚, and 未读一 before 未读二, because equal keys keep the order they came in.
    FavoriteController::sortWorks(works, 0);
    QStringList order;
    for (const auto& item : works) order << *item->name;
    EXPECT_EQ(order, (QStringList{u"晚"_qs, u"同晚"_qs, u"早"_qs, u"未读一"_qs, u"未读二"_qs}));
    FavoriteController::sortWorks(works, 9);  // an unknown order keeps the list as it is
    QStringList kept;
    for (const auto& item : works) kept << *item->name;
    EXPECT_EQ(kept, order);
}

TEST_F(Shelf, TheLayoutDialogsSettingsAreStoredAndTakenByTheShelf) {
    using Setting = FavoriteController::LayoutSetting;
    runTask(AppDataUniqueMange::addFavoriteGroup(QStringLiteral("在读")));
    EXPECT_EQ(FavoriteController::groups(), QStringList{QStringLiteral("在读")});
    EXPECT_EQ(FavoriteController::layoutSetting(Setting::DisplayType), 0);
    FavoriteController shelf;
    // The setters return before anything is stored, so the record is polled until it holds both
    // values.
    FavoriteController::setLayoutSetting(Setting::DisplayType, 3);
    FavoriteController::setLayoutSetting(Setting::Order, 2);
    ASSERT_TRUE(waitUntil([] {
        const auto stored = AppDataUniqueMange::collection().get(AppDataUnique::fixedRecordId);
        return stored && stored->favoriteDisplayType == 3 && stored->favoriteOrder == 2;
    }));
    EXPECT_EQ(FavoriteController::layoutSetting(Setting::Order), 2);
    // This shelf was made before the settings changed; after the reload the stored 3 shows as
    // grid2.
    shelf.reloadLayout();
    EXPECT_EQ(shelf.displayType(), DisplayType::grid2);
}

TEST_F(Shelf, SelectionMovesAndDeletesByRecord) {
    runTask(AppDataUniqueMange::addFavoriteGroup(QStringLiteral("在读")));
    store({work("/1", "一", QStringLiteral("旧|别的")), work("/2", "二"), work("/3", "三")});
    FavoriteController shelf;
    settle(shelf, 3);
    shelf.toggleEditMode();
    // Selects 一 and 二 and leaves 三, so that the move has a work it must not touch.
    for (const auto& shown : shelf.works())
        if (shown->name != u"三") shelf.toogleSelect(*shown);
    EXPECT_EQ(shelf.selectedCount(), 2);
    // The selection survives a change of the shown group while in edit mode.
    shelf.selectGroup(QStringLiteral("别的"));
    EXPECT_EQ(shelf.selectedCount(), 2);
    shelf.selectGroup(std::nullopt);

    // The move clears the selection but stays in edit mode. 一 had two groups, "旧|别的", and ends up
    // with 在读 alone.
    runTask(shelf.moveSelect(QStringLiteral("在读")));
    EXPECT_EQ(shelf.selectedCount(), 0);
    EXPECT_TRUE(shelf.editMode());
    std::map<QString, QString> groups;
    // The groups are read from the store, not from the shelf, so the check covers what was saved.
    for (const FavoriteItem& stored : FavoriteManage::list())
        groups[*stored.searchItem->name] = stored.searchItem->group.value_or(QString());
    EXPECT_EQ(groups[u"一"_qs], u"在读"_qs) << "a move replaces every group";
    EXPECT_EQ(groups[u"二"_qs], u"在读"_qs);
    EXPECT_EQ(groups[u"三"_qs], QString());

    shelf.reverseSelect();  // now only 三 is selected
    // Whatever this target does to the group, the record itself has to survive: three favourites
    // are still stored.
    runTask(shelf.moveSelect(QStringLiteral("none")));
    EXPECT_EQ(FavoriteManage::list().size(), 3u);

    shelf.reverseSelect();
    // Two reversals in a row bring the selection back to what it was.
    shelf.reverseSelect();
    // toogleSelect would drop a work that is already selected, so 三 is toggled only when it is
    // not.
    for (const auto& shown : shelf.works())
        if (shown->name == u"三" && !shelf.isSelected(*shown)) shelf.toogleSelect(*shown);
    runTask(shelf.deleteSelect());
    settle(shelf, 2);
}

TEST_F(Shelf, TheUpdateCheckStoresOnlyLongerListsAndReportsFailures) {
    SampleSite site;
    site.start();
    // The works refer to their site by id alone, so its rule has to be in the store before the
    // walk starts.
    runTask(SiteRuleManage::update(
        SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))))));
    // The site numbers its books from 1 and the list counts from 0, so books.at(2) is the one at
    // /novel/book/3.
    const Sample::Book& book = Sample::library().books.at(2);
    SearchItem known = work("/novel/book/3", "第三本");
    // One chapter short of the site's list, so the check finds exactly one new chapter.
    known.mutableChapters().resize(size_t(book.chapters - 1));
    known.chaptersCount = book.chapters - 1;
    SearchItem full = work("/novel/book/4", "第四本");
    // As many chapters as the site has: the check runs but finds nothing longer.
    full.mutableChapters().resize(size_t(Sample::library().books.at(3).chapters));
    SearchItem missing = work("/novel/book/999", "不存在");
    SearchItem paused = work("/novel/book/5", "暂停");
    // This work has no chapters stored, so a check would find a longer list and set its flag. The
    // flag staying off shows that the work was passed over.
    paused.enableUpdate = false;
    store({known, full, missing, paused});
    FavoriteController shelf;
    settle(shelf, 4);

    runTask(shelf.updateFavorites());
    std::map<QString, SearchItem> stored;
    // The map is rebuilt from the store on every try. Looking up a name that is not there adds an
    // empty work with no flag, so the wait simply goes on.
    ASSERT_TRUE(waitUntil([&] {
        stored.clear();
        for (const FavoriteItem& favorite : FavoriteManage::list())
            stored[*favorite.searchItem->name] = *favorite.searchItem;
        return stored[u"第三本"_qs].updateFlag.value_or(false);
    }));
    const SearchItem& updated = stored[u"第三本"_qs];
    EXPECT_EQ(updated.chaptersCount, book.chapters);
    // The title expected is that of the last chapter of book 3, numbered from 1 like the books.
    EXPECT_EQ(updated.lastChapter, Sample::chapterTitle(3, book.chapters));
    EXPECT_FALSE(stored[u"第四本"_qs].updateFlag.value_or(false)) << "a list of the same length is no update";
    EXPECT_FALSE(stored[u"暂停"_qs].updateFlag.value_or(false));
    // The address that does not exist is reported by name, and the other works are still checked.
    EXPECT_TRUE(toasts.messages.contains(u"[不存在]更新章节失败!"_qs)) << toasts.messages.join(u' ').toStdString();
}

// Updating a large shelf stores its works in batches and moves the shown works, instead of reading and sorting
// the whole shelf again for every work.
TEST_F(Shelf, UpdatingManyWorksCostsAboutOneReadABatch) {
    SampleSite site;
    site.start();
    runTask(SiteRuleManage::update(
        SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))))));
    constexpr int count = 150;
    store(copiesOfABook(count));
    FavoriteController shelf;
    settle(shelf, count);
    shelf.setFlushDelayMs(10 * 60 * 1000);  // only full batches and the walk's end store, however slow the walk
    // The spy starts after the first load has settled, so it counts only the changes the walk
    // causes.
    QSignalSpy shown(&shelf, &FavoriteController::worksChanged);
    runTask(shelf.updateFavorites(), 120000);
    ASSERT_TRUE(waitUntil([] {
        const auto all = FavoriteManage::list();
        return std::all_of(all.begin(), all.end(),
                           [](const FavoriteItem& item) { return item.searchItem->updateFlag.value_or(false); });
    })) << toasts.messages.join(u' ').toStdString();
    // One signal for each work would make at least 150, so a count below 20 is possible only if
    // many works share one.
    EXPECT_LT(shown.count(), 20) << "the shelf was read again for each work";
    // all_of is true for an empty list, so the number of works is checked before their flags.
    ASSERT_EQ(shelf.works().size(), std::size_t(count));
    // The shelf's own copies are looked at as well, because the stored works could be right while
    // the shown ones are stale.
    for (const auto& shownWork : shelf.works()) EXPECT_TRUE(shownWork->updateFlag.value_or(false));
    // The shelf's own backup of the day ends before the library does.
    EXPECT_TRUE(waitUntil([] {
        const auto& record = AppDataUniqueMange::appDataUnique();
        return record && record->backupLastDay == QDate::currentDate().toString(u"yyyy-MM-dd"_qs);
    }));
}

// A book read while the walk runs changes the shelf, which is read again; the works updated after that still
// show their new chapters.
TEST_F(Shelf, AWorkReadDuringTheUpdateWalkLeavesTheLaterUpdatesShown) {
    SampleSite site;
    site.start();
    // The delay stretches the walk, giving the timer below time to act while works are still
    // waiting for their update.
    site.setDelayMs(20);
    runTask(SiteRuleManage::update(
        SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))))));
    constexpr int count = 30;
    const std::vector<SearchItem> works = copiesOfABook(count);
    store(works);
    FavoriteController shelf;
    settle(shelf, count);
    bool read = false;
    QTimer reader;
    // Does nothing until at least one updated work is in the store, then acts a single time: the
    // read flag is set before the write is launched, so later ticks return early.
    QObject::connect(&reader, &QTimer::timeout, [&] {
        const auto all = FavoriteManage::list();
        if (read || std::none_of(all.begin(), all.end(),
                                 [](const FavoriteItem& item) { return item.searchItem->updateFlag.value_or(false); }))
            return;
        read = true;
        // A copy of the last work as it was before the walk, so it carries a new reading position
        // but none of the chapters the walk finds.
        SearchItem position = works.back();
        position.durChapterIndex = 1;
        position.lastReadTime = 1;
        // Launched without waiting, so the write and the walk run side by side.
        launch(FavoriteManage::updatePosition(std::move(position)));
    });
    reader.start(5);
    runTask(shelf.updateFavorites(), 60000);
    // Without this check the test could pass although no reading fell within the walk.
    ASSERT_TRUE(read) << "the walk ended before its first batch was stored";
    ASSERT_TRUE(waitUntil([&] {
        // Looks at the works the shelf holds, not at the store, since it is the shown flags that a
        // fresh read could lose.
        return std::all_of(shelf.works().begin(), shelf.works().end(),
                           [](const auto& shown) { return shown->updateFlag.value_or(false); });
    })) << "works updated after the shelf was read again lost their new chapters on screen";
}

TEST_F(Shelf, ASlowWorkIsReportedAndTheWalkGoesOn) {
    SampleSite site;
    site.start();
    site.setDelayMs(400);
    runTask(SiteRuleManage::update(
        SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))))));
    store({work("/novel/book/6", "慢书")});
    FavoriteController shelf;
    settle(shelf, 1);
    // The limit of 50 ms is well below the site's delay of 400 ms, so the walk gives up waiting
    // before the answer can come.
    shelf.setUpdateTimeoutMs(50);
    runTask(shelf.updateFavorites());
    EXPECT_TRUE(toasts.messages.contains(u"慢书 章节更新超时"_qs)) << toasts.messages.join(u' ').toStdString();
    // The late update still lands.
    EXPECT_TRUE(waitUntil([] {
        const auto all = FavoriteManage::list();
        // The check for an empty list must come first, as front() on one is undefined.
        return !all.empty() && all.front().searchItem->updateFlag.value_or(false);
    }));
}

}  // namespace

#include "exchange/backup.h"

#include <QFile>

namespace {

TEST_F(Shelf, OpeningTheShelfMakesTheDaysBackupOnce) {
    store({work("/1", "一")});
    {
        // The home screen rebuilds its tabs at once when it goes wide: two shelves, one backup.
        FavoriteController shelf;
        // Both shelves live at the same time, so each could start a backup before the day is
        // recorded.
        FavoriteController rebuilt;
        ASSERT_TRUE(waitUntil([] {
            const auto& record = AppDataUniqueMange::appDataUnique();
            return record && record->backupLastDay == QDate::currentDate().toString(u"yyyy-MM-dd"_qs);
        })) << toasts.messages.join(u'|').toStdString();
        EXPECT_TRUE(QFile::exists(Backup::fileOf(QDate::currentDate())));
        // The condition is never true, so this just runs the event loop for 200 ms.
        waitUntil([] { return false; }, 200);  // time for a second one to say so
        EXPECT_EQ(toasts.messages.count(QStringLiteral("备份成功")), 1) << toasts.messages.join(u'|').toStdString();
    }
    // The file goes but the recorded day stays. If the new shelf made a backup, the file would be
    // back, so its absence shows that the record decides and not the file.
    QFile::remove(Backup::fileOf(QDate::currentDate()));
    FavoriteController again;
    settle(again, 1);
    EXPECT_FALSE(QFile::exists(Backup::fileOf(QDate::currentDate()))) << "one automatic backup a day";
}

}  // namespace
