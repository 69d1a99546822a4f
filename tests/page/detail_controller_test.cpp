// The detail controller on the sample site and a real store: which page opens a work, the favourite it takes
// over and keeps in step, change of source, cached text that follows its chapter, and a rule that is gone.
#include "page/detail/detail_controller.h"
#include "page/detail/edit_detail_page.h"

#include "database/book_mark_data_item.h"
#include "database/cache_data_item.h"
#include "database/history_item.h"
#include "platform/launcher.h"
#include "utils/clock.h"
#include "widget/route_arguments.h"

#include "library_fixture.h"
#include "support/wait_until.h"

namespace {

// The table pairs each type with a route. A number that has no page, here 7, and an absent type
// both end at "/empty", so a rule with an unfamiliar type still gets a route.
TEST(DetailController, OpensTheReaderOfTheRulesSiteType) {
    const struct {
        Int siteType;
        const char* route;
    } cases[] = {{SiteType::comic, "/manga"}, {SiteType::audio, "/audio"}, {SiteType::video, "/video"},
                 {SiteType::rss, "/rss"},     {SiteType::novel, "/novel"}, {7, "/empty"},
                 {std::nullopt, "/empty"}};
    for (const auto& row : cases) {
        SiteRule rule;
        rule.siteType = row.siteType;
        EXPECT_EQ(DetailController::contentRoute(rule), QString::fromUtf8(row.route)) << row.route;
    }

    // The rule decides, not the work; a video names its player's controller by the work.
    SiteRule video;
    video.siteType = SiteType::video;
    auto work = std::make_shared<SearchItem>(SearchItem::create({.url = QStringLiteral("a b!"), .siteType = 4}));
    work->searchId = 42;
    const QVariantMap arguments = DetailController::contentArguments(video, work);
    // The tag is searchId, a hyphen and the percent-encoded address: 42 and "a b!" give
    // "42-a%20b!". The space is encoded but the exclamation mark is not, whereas plain
    // QUrl::toPercentEncoding would turn it into %21.
    EXPECT_EQ(arguments.value(QStringLiteral("tag")).toString(), QStringLiteral("42-a%20b!"));
    // Comparing shared pointers compares identity, so the arguments must carry this very object
    // and not an equal copy. Changes made on the content page then show on the detail page.
    EXPECT_EQ(RouteArguments::work(arguments), work);
    EXPECT_EQ(RouteArguments::rule(arguments).siteType, SiteType::video);
    SiteRule unknown;
    // A rule without a site type gives no arguments at all, in line with the "/empty" route it
    // gets above.
    EXPECT_TRUE(DetailController::contentArguments(unknown, work).isEmpty());
}

TEST(DetailController, ChapterReloadsAreDueAfterTwelveHoursOrWhenTheListIsEmpty) {
    const std::int64_t now = 100LL * 24 * 3600 * 1000;
    // The clock override hands out microseconds, hence the factor 1000, while updateTime and hour
    // are in milliseconds. The lambda can use now without a capture because it is a const integer
    // with a constant initialiser.
    const Clock::Override clock([] { return now * 1000; });
    const std::int64_t hour = 3600 * 1000;
    // The limit is inclusive: an age of exactly 12 hours is due, one minute less is not. Updates
    // switched off win over an empty list, as the first row shows, while an absent switch counts
    // as on. A time in the future is due as well, or a clock set back would hold up reloads.
    const struct {
        Bool enableUpdate;
        Int updateTime;
        bool chapters;
        bool due;
    } cases[] = {
        {false, std::nullopt, false, false},            // updates off: never
        {std::nullopt, std::nullopt, true, true},       // never loaded
        {true, now - 12 * hour + 60'000, true, false},  // 11 h 59 min
        {true, now - 12 * hour, true, true},
        {true, now + hour, true, true},   // the clock went back
        {true, now - hour, false, true},  // fresh but empty
    };
    for (const auto& row : cases) {
        SearchItem work;
        work.enableUpdate = row.enableUpdate;
        work.updateTime = row.updateTime;
        // One blank chapter is enough to make the list non-empty; without it the work has no
        // chapters.
        if (row.chapters) work.chapters = ChapterList(std::vector<ChapterItem>(1));
        EXPECT_EQ(DetailController::isNeedUpdate(work), row.due) << row.updateTime.value_or(-1);
    }
}

// Two spaces or a line break separate authors, so "A  B\nC" gives three names, while the single
// space in "A B" belongs to one name. An empty result leaves the old author in place.
TEST(DetailController, ADetailResultMergesNonEmptyValuesAndSplitsAtLargeSpaces) {
    const struct {
        const char* author;
        QStringList expected;
    } cases[] = {
        {"A  B\nC", {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {"A B", {QStringLiteral("A B")}},
        {"", {QStringLiteral("old")}},
    };
    for (const auto& row : cases) {
        SearchItem work;
        work.author = QStringList{QStringLiteral("old")};
        work.name = QStringLiteral("旧名");
        DetailItem detail;
        detail.author = QString::fromUtf8(row.author);
        // A null title is treated like the empty author: the detail page found nothing, so the
        // known name stays.
        detail.title = QString();
        DetailController::applyDetail(work, detail);
        EXPECT_EQ(work.author, row.expected) << row.author;
        EXPECT_EQ(work.name, QStringLiteral("旧名"));
    }

    SiteRule rule;
    SearchItem work;
    EXPECT_FALSE(DetailController::checkDetailRule(rule, work));  // no detail section
    // An empty author in the work makes the author rule worth a request; once the work has an
    // author, the same rule asks for nothing.
    rule.detailRule = DetailRule{};
    rule.detailRule->author = QStringLiteral("p@text");
    EXPECT_TRUE(DetailController::checkDetailRule(rule, work));
    work.author = QStringList{QStringLiteral("A")};
    EXPECT_FALSE(DetailController::checkDetailRule(rule, work));
    rule.detailRule->url = QStringLiteral("a@href");  // a new address always asks
    EXPECT_TRUE(DetailController::checkDetailRule(rule, work));
}

// Gives the tests the sample library's second book in the state a search returns it. Separate
// calls yield separate objects that share site id and address, so one can be stored as a favourite
// and another opened as if found anew.
class Detail : public SampleLibrary {
protected:
    static SearchItem book2() { return found(QStringLiteral("sample-novel"), Sample::library().books.at(1).title); }
};

TEST_F(Detail, AFavouriteIsTakenOverOnceAndNothingLaterUndoesThePickedChapter) {
    SearchItem favourite = book2();
    favourite.group = QStringLiteral("A");
    favourite.durChapterIndex = 3;
    favourite.durChapter = QStringLiteral("第四章");
    runTask(FavoriteManage::addFavorite(favourite));

    // Opened again from a search hit, which knows nothing of the position.
    auto work = shared(book2());
    // The constructor itself looks up the favourite and copies its place and group into the shared
    // work. The three checks below therefore hold before start() has run.
    DetailController controller(work);
    EXPECT_TRUE(controller.isFavorite());
    EXPECT_EQ(work->durChapterIndex, 3);
    EXPECT_EQ(work->group, QStringLiteral("A"));
    runTask(controller.start());
    EXPECT_FALSE(controller.loading());

    // Meanwhile the shelf moves the favourite to group B; the user picks chapter 5.
    runTask(FavoriteManage::modify(*work, [](SearchItem& s) { s.group = QStringLiteral("B"); }));
    // The stored favourite now has group B, but the controller took the work over with group A.
    // Saving that whole work would undo the shelf's change, so only what opening a chapter alters
    // may reach the stored entry.
    runTask(controller.openChapter(5));
    const auto after = stored(*work);
    // A fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(after);
    EXPECT_EQ(after->durChapterIndex, 5);
    EXPECT_EQ(after->group, QStringLiteral("B"));  // not written back from the old copy
    EXPECT_EQ(work->durChapterIndex, 5);
    EXPECT_FALSE(work->chapterList().empty());  // coming back from the reader loads the list
    // The stored copy was read as soon as openChapter finished, so equal sizes show that the
    // reloaded list had been saved by then and not just kept in memory.
    EXPECT_EQ(after->chapterList().size(), work->chapterList().size());
}

TEST_F(Detail, ChangingSourceSwapsTheFavouriteInOneWriteAndClampsThePosition) {
    SearchItem old = book2();
    old.group = QStringLiteral("追更");
    old.durChapterIndex = 100000;  // past the end of the new source's list
    runTask(FavoriteManage::addFavorite(old));
    const SearchItem chosen = found(QStringLiteral("sample-novel-api"), Sample::library().books.at(1).title);

    // The new source's chapters are loaded as part of the switch, since both the clamped place and
    // its chapter name depend on that list. The result comes back as a new item and old keeps its
    // former address for the checks below.
    const SearchItem switched = runTask(DetailController::switchSource(old, chosen));
    EXPECT_EQ(switched.siteId, QStringLiteral("sample-novel-api"));
    EXPECT_EQ(switched.chaptersCount, Sample::library().books.at(1).chapters);
    // With n chapters the last valid index is n - 1, so 100000 becomes n - 1, and durChapter takes
    // the name found there.
    EXPECT_EQ(switched.durChapterIndex, *switched.chaptersCount - 1);
    EXPECT_EQ(switched.durChapter, switched.chapterList().back().name);
    // The id stays with the work across sources although site id and address change. Anything that
    // refers to the work by searchId goes on matching.
    EXPECT_EQ(switched.searchId, old.searchId);
    // A miss under the old address, a hit under the new one and a shelf of one entry together show
    // a move and not a copy.
    EXPECT_FALSE(stored(old));
    const auto now = stored(switched);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->group, QStringLiteral("追更"));
    EXPECT_EQ(now->chapterList().size(), switched.chapterList().size());
    EXPECT_EQ(FavoriteManage::list().size(), 1u);
}

TEST_F(Detail, AFailedChangeOfSourceLeavesWorkRuleAndFavouriteAsTheyWere) {
    SearchItem old = book2();
    old.group = QStringLiteral("追更");
    runTask(FavoriteManage::addFavorite(old));
    const SearchItem chosen = found(QStringLiteral("sample-novel-api"), Sample::library().books.at(1).title);
    // The site goes down only after both works have been found, so that what fails is the switch
    // and not the preparation.
    site->setDown(true);
    EXPECT_THROW(runTask(DetailController::switchSource(old, chosen)), std::exception);
    // The favourite must still be readable under its old address with its group: the old entry may
    // not be removed before the new source has answered.
    const auto kept = stored(old);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->group, QStringLiteral("追更"));
    EXPECT_EQ(FavoriteManage::list().size(), 1u);

    // A chosen source whose rule is gone fails the same way.
    SearchItem orphan = chosen;
    orphan.siteId = QStringLiteral("gone");
    EXPECT_THROW(runTask(DetailController::switchSource(old, orphan)), std::exception);
    EXPECT_TRUE(stored(old));
}

TEST_F(Detail, ANewDetailAddressMovesTheFavouriteAndItsCachedText) {
    SiteRule moving = rule(QStringLiteral("sample-novel"));
    // The script returns a fixed address that differs from the old one only in its query. Even
    // that makes a different key in the store.
    moving.detailRule->url = QStringLiteral("@js:return '/novel/book/2?moved=1'");
    runTask(SiteRuleManage::update(moving));
    SearchItem work = book2();
    // The old address is kept apart because the cached row has to be looked up under it after the
    // move.
    const QString oldUrl = *work.url;
    runTask(FavoriteManage::addFavorite(work));
    // The text belongs to chapter 7 and is found by site id, address and chapter index, the three
    // values idOf takes below. When the address changes, the row must get a new key or the text
    // can no longer be found.
    runTask(CacheDataItemManage::update({*work.siteId, oldUrl, 1, 7, QStringLiteral("[\"正文\"]")}));

    auto shown = shared(work);
    // The favourite has to be stored before this line, because the controller learns in its
    // constructor that the work is on the shelf.
    DetailController controller(shown);
    runTask(controller.getDetail());
    ASSERT_EQ(shown->url, QStringLiteral("/novel/book/2?moved=1"));
    EXPECT_TRUE(stored(*shown));
    EXPECT_FALSE(stored(work));
    EXPECT_TRUE(CacheDataItemManage::getSync(CacheDataItem::idOf(*work.siteId, *shown->url, 7)));
    EXPECT_FALSE(CacheDataItemManage::getSync(CacheDataItem::idOf(*work.siteId, oldUrl, 7)));
}

TEST_F(Detail, AnEditedFavouriteStaysOneFavouriteAndKeepsWhatTheShelfStored) {
    SearchItem work = book2();
    runTask(FavoriteManage::addFavorite(work));
    auto shown = shared(work);
    DetailController controller(shown);
    // This changes the store behind the controller's back: the page's copy still has the group
    // from before.
    runTask(FavoriteManage::modify(work, [](SearchItem& s) { s.group = QStringLiteral("在读"); }));
    // The snapshot must be taken before applyField, which changes shown in place. saveEdited needs
    // the former address to find the stored favourite, since shown already carries the new one.
    const SearchItem before = *shown;
    EditDetailPage::applyField(*shown, QStringLiteral("detailUrl"), QStringLiteral("/novel/book/2?edited"));
    EditDetailPage::applyField(*shown, QStringLiteral("name"), QStringLiteral("改过的书名"));
    runTask(controller.saveEdited(before));
    ASSERT_EQ(FavoriteManage::list().size(), 1u) << "an edited address moves the favourite, never copies it";
    const auto after = stored(*shown);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, QStringLiteral("改过的书名"));
    EXPECT_EQ(after->group, QStringLiteral("在读")) << "the shelf's group is not written back from the page's copy";

    // The rule of the work's site, as the search of a selected text asks for it.
    EXPECT_EQ(runTask(controller.storedRule())->siteId, QStringLiteral("sample-novel"));
}

// "编辑信息" with a new address: the favourite moves in one write, its position and cached text with it.
TEST_F(Detail, AnEditedAddressMovesTheFavouriteInsteadOfCopyingIt) {
    SearchItem work = book2();
    work.durChapterIndex = 4;
    runTask(FavoriteManage::addFavorite(work));
    // Shelf, cache, history and bookmarks each get an entry under the old address here, so the
    // edit below has four places to bring along.
    runTask(CacheDataItemManage::update({*work.siteId, *work.url, 1, 4, QStringLiteral("[\"正文\"]")}));
    runTask(HistoryManage::update(work));
    runTask(BookMarkDataItemManage::addBookMark(*work.siteId, *work.url, *work.siteType,
                                                {.chapterIndex = 4, .page = 1, .text = u"此处"_qs}));
    auto shown = shared(work);
    DetailController controller(shown);
    // Stops here if the work was not recognised as a favourite, as the edit would then have no
    // shelf entry to move.
    ASSERT_TRUE(controller.isFavorite());

    const SearchItem before = *shown;
    EditDetailPage::applyField(*shown, QStringLiteral("detailUrl"), QStringLiteral("/novel/book/2?edited"));
    EditDetailPage::applyField(*shown, QStringLiteral("name"), QStringLiteral("改名"));
    runTask(controller.saveEdited(before));
    ASSERT_EQ(FavoriteManage::list().size(), 1u);
    const auto moved = stored(*shown);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->name, QStringLiteral("改名"));
    EXPECT_EQ(moved->durChapterIndex, 4);
    EXPECT_TRUE(CacheDataItemManage::getSync(CacheDataItem::idOf(*work.siteId, *shown->url, 4)));
    // The edit touched shown only, so work still has the old address and serves to ask for the old
    // keys.
    EXPECT_FALSE(CacheDataItemManage::getSync(CacheDataItem::idOf(*work.siteId, *work.url, 4)));
    // The history entry and the bookmarks follow the address.
    const auto history = HistoryManage::list();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.front().searchItem->url, shown->url);
    // Bookmarks are keyed by site type as well as by site id and address, so only the address
    // differs between this lookup and the next.
    EXPECT_FALSE(BookMarkDataItemManage::getSync(BookMarkDataItem::idOf(*work.siteId, *work.url, *work.siteType)));
    const auto marks =
        BookMarkDataItemManage::getSync(BookMarkDataItem::idOf(*work.siteId, *shown->url, *work.siteType));
    ASSERT_TRUE(marks);
    ASSERT_EQ(marks->items.size(), 1u);

    // An edit that keeps the address rewrites the one favourite.
    const SearchItem again = *shown;
    EditDetailPage::applyField(*shown, QStringLiteral("desc"), QStringLiteral("新简介"));
    runTask(controller.saveEdited(again));
    ASSERT_EQ(FavoriteManage::list().size(), 1u);
    EXPECT_EQ(stored(*shown)->description, QStringLiteral("新简介"));
}

// An edit or a change of source onto the address of another favourite is refused: that favourite keeps its
// group, place and chapters, and the edited one stays where it was.
TEST_F(Detail, AFavouriteIsNeverMovedOntoAnother) {
    SearchItem work = book2();
    runTask(FavoriteManage::addFavorite(work));
    SearchItem other = book2();
    // Site and book are the same as for work; the address alone makes this a second favourite.
    other.url = QStringLiteral("/novel/book/3");
    other.group = QStringLiteral("完结");
    other.durChapterIndex = 9;
    // Twelve blank chapters make the list countable, so a lost or replaced list shows up in the
    // size check below.
    other.mutableChapters().resize(12);
    runTask(FavoriteManage::addFavorite(other));
    auto shown = shared(work);
    DetailController controller(shown);
    const SearchItem before = *shown;
    EditDetailPage::applyField(*shown, QStringLiteral("detailUrl"), *other.url);
    // A refused edit does not throw: the task ends normally, the user gets a toast, and shown is
    // set back to the stored address.
    runTask(controller.saveEdited(before));
    EXPECT_TRUE(toasts.messages.contains(u"该地址已在书架中"_qs)) << toasts.messages.join(u' ').toStdString();
    EXPECT_EQ(shown->url, work.url) << "the page shows the work as stored";
    ASSERT_EQ(FavoriteManage::list().size(), 2u);
    const auto kept = stored(other);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->group, QStringLiteral("完结"));
    EXPECT_EQ(kept->durChapterIndex, 9);
    EXPECT_EQ(kept->chapterList().size(), 12u);

    const SearchItem chosen = found(QStringLiteral("sample-novel-api"), Sample::library().books.at(1).title);
    // The copy on the shelf has the site id and address of chosen, so switching to chosen would
    // land on an occupied key.
    SearchItem onShelf = chosen;
    onShelf.group = QStringLiteral("已有");
    runTask(FavoriteManage::addFavorite(onShelf));
    // Here the refusal reaches the caller as an exception, unlike in saveEdited, and neither
    // favourite has been touched when it is thrown.
    EXPECT_THROW(runTask(DetailController::switchSource(work, chosen)), AddressTaken);
    EXPECT_TRUE(stored(work));
    EXPECT_EQ(stored(chosen)->group, QStringLiteral("已有"));
}

TEST_F(Detail, CachedTextFollowsItsChapterWhenTheListIsReversed) {
    auto work = shared(book2());
    std::vector<ChapterItem> chapters(3);
    for (int i = 0; i < 3; ++i) {
        chapters[size_t(i)].name = QStringLiteral("第%1章").arg(i + 1);
        chapters[size_t(i)].url = QStringLiteral("/c/%1").arg(i);
    }
    work->chapters = ChapterList(chapters);
    work->durChapterIndex = 0;
    const QString siteId = *work->siteId;
    runTask(CacheDataItemManage::update({siteId, *work->url, 1, 0, QStringLiteral("一")}));
    runTask(CacheDataItemManage::update({siteId, *work->url, 1, 1, QStringLiteral("二")}));
    const std::int64_t picture = CacheDataItemManage::localPictureIndex(0);  // no chapter: it stays
    runTask(CacheDataItemManage::update({siteId, *work->url, 1, picture, QStringLiteral("图")}));
    DetailController controller(work);
    // Reversing n chapters moves index i to n - 1 - i. With three chapters text 0 goes to 2, text
    // 1 stays at 1, and the picture's index takes no part.
    runTask(controller.reversed());
    EXPECT_EQ(work->chapterList().front().name, QStringLiteral("第3章"));
    EXPECT_EQ(work->durChapter, QStringLiteral("第3章"));  // the index stays, its name follows
    // A missing row gives a null string, which compares equal to an empty one.
    const auto textOf = [&](std::int64_t index) {
        const auto item = CacheDataItemManage::getSync(CacheDataItem::idOf(siteId, *work->url, index));
        return item ? item->content : QString();
    };
    EXPECT_EQ(textOf(2), QStringLiteral("一"));
    EXPECT_EQ(textOf(1), QStringLiteral("二"));
    // The chapter now at index 0 had no cached text, so the old row 0 must be gone. Left behind,
    // it would show the first chapter's text under the third chapter's name.
    EXPECT_EQ(textOf(0), QString());
    EXPECT_EQ(textOf(picture), QStringLiteral("图"));
}

TEST_F(Detail, ClosingDropsTheCacheOfNonFavouritesButNeverALocalBooksText) {
    SearchItem plain = book2();
    SearchItem local = SearchItem::create(
        {.siteId = QStringLiteral("localBook"), .url = QStringLiteral("/books/a.txt"), .siteType = 4});
    SearchItem kept = found(QStringLiteral("sample-novel"), Sample::library().books.at(0).title);
    runTask(FavoriteManage::addFavorite(kept));
    for (const SearchItem& work : {plain, local, kept})
        runTask(CacheDataItemManage::update({*work.siteId, *work.url, 1, 0, QStringLiteral("text")}));
    const auto cached = [](const SearchItem& work) {
        return CacheDataItemManage::getSync(CacheDataItem::idOf(*work.siteId, *work.url, 0)).has_value();
    };
    {
        auto localShown = shared(local);
        DetailController localController(localShown);
        // Even an explicit request to clear the cache spares the local book.
        runTask(localController.deleteCache());  // the menu's "清理章节缓存"
        EXPECT_TRUE(cached(local));
        // These controllers live until the closing brace of the block, and their destruction is
        // the closing under test. Each gets its own shared work.
        DetailController a(shared(plain));
        DetailController b(shared(kept));
        DetailController player(shared(plain), false);
    }
    // The cache is cleared by a task that may still be running when the destructors have returned,
    // so the result is waited for.
    EXPECT_TRUE(waitUntil([&] { return !cached(plain); }));
    EXPECT_TRUE(cached(local));
    EXPECT_TRUE(cached(kept));
}

TEST_F(Detail, AWorkWhoseRuleIsGoneSaysSoStopsLoadingAndCanLeaveTheShelf) {
    SearchItem orphan = book2();
    orphan.siteId = QStringLiteral("deleted-rule");
    runTask(FavoriteManage::addFavorite(orphan));
    auto work = shared(orphan);
    DetailController controller(work);
    runTask(controller.start());
    EXPECT_TRUE(controller.ruleMissing());
    // The path without a rule must also end the loading state, or the page would go on showing
    // that it loads.
    EXPECT_FALSE(controller.loading());
    EXPECT_TRUE(toasts.messages.contains(QStringLiteral("规则不存在")));
    // While the work is on the shelf, toggling means removing it, and that needs no rule.
    EXPECT_TRUE(runTask(controller.canToggleFavorite()));
    runTask(controller.removeFavorite());
    EXPECT_FALSE(controller.isFavorite());
    EXPECT_FALSE(stored(orphan));
    // Once off the shelf it cannot come back without its rule.
    EXPECT_FALSE(runTask(controller.canToggleFavorite()));
}

TEST_F(Detail, RoadsShowTheRoadOfTheCurrentChapterAndFallBackToTheFirst) {
    auto work = shared(SearchItem::create({.siteId = QStringLiteral("sample-video"), .url = QStringLiteral("/v")}));
    std::vector<ChapterItem> chapters;
    for (int road = 0; road < 2; ++road)
        for (int i = 0; i < (road ? 5 : 10); ++i) {
            ChapterItem chapter;
            chapter.name = QStringLiteral("%1").arg(i + 1);
            chapter.roadIndex = road;
            chapter.roadName = QStringLiteral("线路%1").arg(road + 1);
            chapter.maxRoadCount = 2;
            chapters.push_back(chapter);
        }
    work->chapters = ChapterList(chapters);
    // The flat list holds ten chapters of road 0 and then five of road 1, so index 12 is the third
    // chapter of road 1 (12 - 10 = 2, counted from 0).
    work->durChapterIndex = 12;
    DetailController controller(work, false);
    ASSERT_EQ(controller.roads().size(), 2u);
    EXPECT_EQ(controller.currentRoad(), 1);
    EXPECT_EQ(controller.chapterCount(), 5);
    // Choosing a road changes which chapters are shown; the reading place stays in the flat list
    // at 12.
    controller.setCurrentRoad(0);
    EXPECT_EQ(controller.chapterCount(), 10);
    EXPECT_EQ(work->durChapterIndex, 12);
    work->durChapterIndex = 99;  // held by no road
    // The place was changed directly in the work, so the roads have to be parsed again before the
    // controller reflects it. Index 99 lies past all 15 chapters, which selects road 0.
    controller.parseChapters();
    EXPECT_EQ(controller.currentRoad(), 0);
}

TEST_F(Detail, OnlyWebAddressesGoToTheBrowser) {
    // The scheme decides: http and https give an address to open, the other schemes give none.
    const struct {
        const char* chapterUrl;
        bool opens;
    } cases[] = {{"https://example.org/a", true},
                 {"http://example.org/a", true},
                 {"javascript:alert(1)", false},
                 {"file:///etc/passwd", false},
                 {"korvi://x", false}};
    for (const auto& row : cases) {
        auto work = shared(book2());
        work->chapterUrl = QString::fromUtf8(row.chapterUrl);
        DetailController controller(work, false);
        EXPECT_EQ(controller.webAddress().has_value(), row.opens) << row.chapterUrl;
    }
    std::vector<QUrl> opened;
    // While this object lives, addresses go to the lambda instead of the system's browser, and the
    // test records what would have been opened.
    const Launcher::Override launcher([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_FALSE(Launcher::openWebAddress(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_TRUE(Launcher::openWebAddress(QUrl(QStringLiteral("https://example.org"))));
    // One entry after two calls: the file address was turned down before it reached the opener.
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
