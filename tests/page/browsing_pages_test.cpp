// Favourite groups, the history and the feed's model on a scratch library and the sample site.
#include "database/app_data_unique_mange.h"
#include "database/history_item.h"
#include "page/detail/edit_detail_page.h"
#include "page/detail/manage_group_controller.h"
#include "page/favorite/favorite_controller.h"
#include "page/favorite/favorite_page.h"
#include "page/feed/rss_model.h"
#include "page/history/history_controller.h"
#include "utils/clock.h"
#include "widget/dialog.h"

#include "library_fixture.h"
#include "support/wait_until.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using Groups = SampleLibrary;

// Drives the controllers and models of the browsing pages on a scratch library and reads the
// results back from the stored favourites and history. The groups of a work are kept as one text
// joined with "|", so a group name may not contain that sign, and deleting a group means rewriting
// the text of its works. Changes run as tasks, which the tests finish with runTask() or, where a
// dialog must be operated meanwhile, start and then wait for. Groups, History and Feed are names
// for the same fixture.
TEST_F(Groups, NamesThatCannotBeGroupsAreRefused) {
    ManageGroupController groups;
    // Added first so that the same name further down meets an existing group and is refused as a
    // duplicate.
    ASSERT_TRUE(groups.addGroup(QStringLiteral("追更")));
    const struct {
        const char* name;
        // True when the name check and addGroup() both accept the name. Accepted names are really
        // added and must appear in the final list.
        bool ok;
    } cases[] = {{"", false},       {"  ", false},   {"a|b", false},   {"所有收藏", false},
                 {"未分组", false}, {"追更", false}, {" 空格 ", true}, {"完结", true}};
    for (const auto& row : cases)
        EXPECT_EQ(!ManageGroupController::nameError(QString::fromUtf8(row.name)).has_value() &&
                      groups.addGroup(QString::fromUtf8(row.name)),
                  row.ok)
            << row.name;
    // The list keeps the order of adding, and " 空格 " keeps its outer spaces: a name made of blanks
    // alone is refused, but others are not trimmed.
    EXPECT_EQ(groups.groups(), (QStringList{QStringLiteral("追更"), QStringLiteral(" 空格 "), QStringLiteral("完结")}));
}

TEST_F(Groups, AllFavouritesIsTheUnsetGroupAndAWorkStartsWithItsGroupsTicked) {
    ManageGroupController page;
    page.addGroup(QStringLiteral("A"));
    runTask(page.selectGroup(QStringLiteral("A")));
    EXPECT_EQ(page.current(), QStringLiteral("A"));
    // No value means all favourites. It must stay distinct from the empty string, which selects
    // the works without a group.
    runTask(page.selectGroup(std::nullopt));
    EXPECT_FALSE(page.current().has_value());

    SearchItem work;
    work.group = QStringLiteral("A|B");
    // Made from a work, the controller takes its ticks from that work's text. B is ticked although
    // it was not added as a group here.
    ManageGroupController dialog(work);
    EXPECT_TRUE(dialog.isSelected(QStringLiteral("A")));
    EXPECT_TRUE(dialog.isSelected(QStringLiteral("B")));
    // C was not ticked and joins at the end, giving A|B|C; toggling A then takes it out, which
    // leaves B|C.
    dialog.toggleSelect(QStringLiteral("C"));
    dialog.toggleSelect(QStringLiteral("A"));
    EXPECT_EQ(dialog.selectedText(), QStringLiteral("B|C"));
}

TEST_F(Groups, TheMoveDialogAddsAGroupAndMovesIntoIt) {
    // Reads the groups from the stored favourites, so a change made only in the page's own copy
    // would not count.
    const auto readShelf = [] {
        QStringList groups;
        for (const FavoriteItem& stored : FavoriteManage::list())
            groups << stored.searchItem->group.value_or(QString());
        return groups;
    };
    runTask(FavoriteManage::addFavorite(
        SearchItem::create({.siteId = QStringLiteral("sample-novel"), .url = QStringLiteral("/1"), .siteType = 4})));
    FavoritePage shelf;
    shelf.resize(420, 800);
    shelf.show();
    ASSERT_TRUE(waitUntil([&] { return shelf.controller()->works().size() == 1; }));
    shelf.controller()->toggleEditMode();
    shelf.controller()->toogleSelect(*shelf.controller()->works().front());
    bool moved = false;
    // moveSelect() waits for the dialog, so it is started without waiting and sets the flag when
    // done. The lambda captures nothing on purpose: a coroutine keeps copies of its parameters,
    // whereas captures live in the lambda object, which is gone after this statement while the
    // coroutine is still suspended.
    launch([](FavoritePage* page, bool* moved) -> Task<> {
        co_await page->moveSelect();
        *moved = true;
    }(&shelf, &moved));
    // A button of the dialog: the shelf's own bar holds a "移动" too.
    const auto button = [&shelf](const QString& text) -> QPushButton* {
        for (auto* dialog : shelf.findChildren<Dialog*>())
            for (auto* found : dialog->findChildren<QPushButton*>())
                if (found->text() == text && found->isVisible()) return found;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("+ 新建分组")) != nullptr; }));
    button(QStringLiteral("+ 新建分组"))->click();
    QLineEdit* name = nullptr;
    // The field appears only after the click, so the pointer is looked up again on each poll and
    // used once the field is visible.
    ASSERT_TRUE(waitUntil([&] { return (name = shelf.findChild<QLineEdit*>()) != nullptr && name->isVisible(); }));
    name->insert(QStringLiteral("在读"));
    QTest::keyClick(name, Qt::Key_Return);
    QRadioButton* group = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* radio : shelf.findChildren<QRadioButton*>())
            if (radio->text() == u"在读") group = radio;
        return group != nullptr;
    })) << "the new group is offered at once";
    // The new group must come ticked already, because the test presses the move button next
    // without choosing anything.
    EXPECT_TRUE(group->isChecked());
    button(QStringLiteral("移动"))->click();
    ASSERT_TRUE(waitUntil([&] { return moved; }));
    EXPECT_EQ(readShelf(), QStringList{QStringLiteral("在读")});
}

TEST_F(Groups, DeletingAGroupTakesOnlyThatNameFromItsWorks) {
    // Stores a favourite in the given group and returns the same work, which serves later to look
    // up the stored one or to add it again.
    const auto favourite = [](const char* url, const char* group) {
        SearchItem work = SearchItem::create(
            {.siteId = QStringLiteral("sample-novel"), .url = QString::fromUtf8(url), .siteType = 4});
        work.group = QString::fromUtf8(group);
        runTask(FavoriteManage::addFavorite(work));
        return work;
    };
    const SearchItem alone = favourite("/1", "A");
    const SearchItem both = favourite("/2", "A|B");
    const SearchItem other = favourite("/3", "B");
    ManageGroupController groups;
    groups.addGroup(QStringLiteral("A"));
    groups.addGroup(QStringLiteral("B"));
    runTask(groups.selectGroup(QStringLiteral("A")));

    // Both ways of deleting take "A" out of "A|B" and leave "B". They differ for the work that was
    // in "A" alone: with true it stays without a group, with false it is removed.
    for (const bool keepWorks : {true, false}) {
        SCOPED_TRACE(keepWorks);
        // The round before has changed or removed these works. The local copies still carry their
        // first groups, so adding them again restores the starting point; the work in "B" is left
        // alone.
        runTask(FavoriteManage::addFavorite(alone));
        runTask(FavoriteManage::addFavorite(both));
        groups.addGroup(QStringLiteral("A"));
        runTask(groups.deleteGroup(QStringLiteral("A"), keepWorks));
        EXPECT_EQ(stored(both)->group, QStringLiteral("B"));
        EXPECT_EQ(stored(other)->group, QStringLiteral("B"));
        if (keepWorks)
            EXPECT_EQ(stored(alone)->group, QString());
        else
            EXPECT_FALSE(stored(alone));
        EXPECT_FALSE(groups.groups().contains(QStringLiteral("A")));
    }
    EXPECT_EQ(groups.current(), QString());  // the deleted current group leaves the ungrouped works shown
}

TEST(EditDetail, FieldsTakeTheEditedTextAndListsKeepOnlyTheirNonBlankEntries) {
    SearchItem work;
    work.tags = QStringList{QStringLiteral("旧")};
    const struct {
        const char* key;
        const char* text;
        // Tells what the field reads after the edit, which for lists can differ from the text
        // typed in.
        const char* shown;  // fieldText afterwards
    } cases[] = {
        {"tags", "a||b| ", "a|b"},    {"tags", "", "a|b"},  // an empty text leaves the list
        {"author", "甲|乙", "甲|乙"}, {"name", "新名", "新名"}, {"detailUrl", "/b/2", "/b/2"}, {"desc", "", ""},
    };
    // The rows work on the same item and build on one another: "a||b| " splits into a, an empty
    // part, b and a blank, of which a and b remain, and the next row must still find them. The
    // author is plain text, so its bar stays in place.
    for (const auto& row : cases) {
        EditDetailPage::applyField(work, QString::fromUtf8(row.key), QString::fromUtf8(row.text));
        EXPECT_EQ(EditDetailPage::fieldText(work, QString::fromUtf8(row.key)), QString::fromUtf8(row.shown)) << row.key;
    }
    // The key "detailUrl" is kept in the field url, so the edit has to arrive there.
    EXPECT_EQ(work.url, QStringLiteral("/b/2"));
}

using History = SampleLibrary;

TEST_F(History, EntriesAreNewestFirstAndGoAtOnce) {
    const auto entry = [](const char* url, Int lastRead, std::int64_t created) {
        SearchItem work = SearchItem::create({.siteId = QStringLiteral("sample-novel"), .url = QString::fromUtf8(url)});
        work.lastReadTime = lastRead;
        // Sets the clock for this one update, so the entry's creation time is known. The clock
        // counts in units a thousand times finer than the times given here.
        const Clock::Override clock([created] { return created * 1000; });
        runTask(HistoryManage::update(work));
    };
    entry("/a", 2000, 1);
    // This entry was never read, so its creation time decides: 1500 lies between 2000 and 1000. If
    // creation time counted for all three, /a would fall below it.
    entry("/b", std::nullopt, 1500);
    entry("/c", 1000, 1);
    HistoryController history;
    ASSERT_EQ(history.items().size(), 3u);
    EXPECT_EQ(history.items()[0]->url, QStringLiteral("/a"));
    EXPECT_EQ(history.items()[1]->url, QStringLiteral("/b"));
    EXPECT_EQ(history.items()[2]->url, QStringLiteral("/c"));

    // The entry must leave both the controller's list and the stored history, which the next two
    // lines check separately.
    runTask(history.remove(history.items()[1]));
    EXPECT_EQ(history.items().size(), 2u);
    EXPECT_EQ(HistoryManage::list().size(), 2u);
    runTask(history.clear());
    EXPECT_TRUE(waitUntil([&] { return history.items().empty(); }));
    runTask(history.clear());  // an empty history stays empty, silently
    EXPECT_TRUE(toasts.messages.isEmpty());

    SearchItem local =
        SearchItem::create({.siteId = QStringLiteral("localBook"), .url = QStringLiteral("/b.txt"), .siteType = 4});
    // The id "localBook" yields a rule although this test stores none for it. An id without a
    // rule, as below, gives an empty result that callers have to check for.
    EXPECT_EQ(runTask(HistoryController::ruleOf(local))->siteId, QStringLiteral("localBook"));
    local.siteId = QStringLiteral("gone");
    EXPECT_FALSE(runTask(HistoryController::ruleOf(local)));
}

using Feed = SampleLibrary;

TEST_F(Feed, EveryPageThatIsAnAddressIsLoadedAsOne) {
    const struct {
        const char* text;
        bool address;
    } cases[] = {{"https://example.org/a", true}, {"http://x", true}, {"<p>http://x</p>", false}, {"", false}};
    // The text as a whole has to be an address; markup that merely contains one is content.
    for (const auto& row : cases) EXPECT_EQ(RSSModel::classify(QString::fromUtf8(row.text)).isAddress, row.address);
}

TEST_F(Feed, TheStoredPositionIsClampedToTheArticlesAndAFavouriteLosesItsMark) {
    SearchItem work = found(QStringLiteral("sample-feed"), QStringLiteral("札记"));
    // Meant to lie past the end of the article list, so that start() has to bring it back to the
    // last one.
    work.durChapterIndex = 40;
    work.updateFlag = true;
    runTask(FavoriteManage::addFavorite(work));
    // The model changes this shared object, so the corrected position can be read from it
    // afterwards.
    auto shown = shared(work);
    RSSModel model(rule(QStringLiteral("sample-feed")), shown);
    runTask(model.start());
    const auto count = std::int64_t(Sample::library().articles.size());
    EXPECT_EQ(shown->durChapterIndex, count - 1);
    EXPECT_EQ(model.chapterName(), shown->chapterList().back().name.value_or(QString()));
    EXPECT_FALSE(model.shown().isAddress);
    // An unset mark counts as true here, so the check passes only if false was really stored.
    EXPECT_FALSE(stored(*shown)->updateFlag.value_or(true));

    // Indexes start at 0, so count is one past the last article: a toast appears and the position
    // stays.
    runTask(model.loadChapter(count));
    EXPECT_TRUE(toasts.messages.contains(QStringLiteral("没有了!!!")));
    EXPECT_EQ(shown->durChapterIndex, count - 1);
    runTask(model.loadChapter(0));
    EXPECT_EQ(shown->durChapterIndex, 0);
    // The first article has no further page. With false as the second argument that ends in a
    // toast; with true, as below, the model goes on to article 1.
    runTask(model.loadPage(true, false));
    EXPECT_TRUE(toasts.messages.contains(QStringLiteral("没有了!")));
    runTask(model.loadPage(true, true));  // past the last page: the next article
    EXPECT_EQ(shown->durChapterIndex, 1);
}

TEST_F(Feed, UserAgentComesFromTheRulesHeadersInAnyCase) {
    SiteRule feed = rule(QStringLiteral("sample-feed"));
    // The key differs from the usual spelling in its capitals and in a trailing space, so the
    // lookup has to ignore both.
    feed.httpHeaders = QStringLiteral("{\"USER-Agent \":\"Reader/1\"}");
    RSSModel model(feed, shared(SearchItem{}));
    EXPECT_EQ(model.userAgent(), QStringLiteral("Reader/1"));
    // Without headers in the rule, the model must fall back to a browser-like value and not to an
    // empty one.
    feed.httpHeaders.reset();
    RSSModel plain(feed, shared(SearchItem{}));
    EXPECT_TRUE(plain.userAgent().startsWith(QStringLiteral("Mozilla/5.0")));
}

TEST_F(Feed, ALongOrMovingTouchHidesTheBarsAndAShortOneTogglesThem) {
    RSSModel model(rule(QStringLiteral("sample-feed")), shared(SearchItem{}));
    struct Touch {
        std::int64_t heldMs;
        bool moved;
        // The state after this touch, which for a short one depends on the touches before it.
        bool showsAfter;
    };
    // Run in order on one model whose bars start out shown: 999 ms hides them and the next 999 ms
    // brings them back. From 1000 ms on a touch hides them, and a second one leaves them hidden
    // instead of toggling. A moving touch hides them even after 10 ms.
    const Touch touches[] = {{999, false, false},  {999, false, true}, {1000, false, false},
                             {1000, false, false}, {10, false, true},  {10, true, false}};
    for (const Touch& touch : touches) {
        model.touched(touch.heldMs, touch.moved);
        EXPECT_EQ(model.showMenu(), touch.showsAfter) << touch.heldMs << " ms, moved " << touch.moved;
    }
}

}  // namespace
