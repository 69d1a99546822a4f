// The global search page driven by mouse and keys: history chips, the true rule count, the options dialog,
// opening a hit, and "取消" as a home tab and as a page of its own.
#include "page/search/global_search_page.h"

#include "page/search/global_search_controller.h"
#include "page/search/history_chips.h"
#include "page/search/search_option_page.h"
#include "page/search/search_status_line.h"
#include "search_fixture.h"
#include "utils/clock.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/settings_list.h"
#include "widget/work_list_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QTest>

namespace {

// Puts a real navigator around the page under test and replaces the pages it leads to with blank
// ones. The detail and reader routes only record the arguments they were opened with, so a test
// can check which work and rule were passed without building those pages.
class GlobalSearchPageTest : public SearchPages {
protected:
    GlobalSearchPageTest() {
        Navigator::setMain(&navigator);
        navigator.addRoute(QStringLiteral("/globalSearch"), [](const QVariantMap&) { return new GlobalSearchPage; });
        navigator.addRoute(QStringLiteral("/detail"), [this](const QVariantMap& arguments) {
            opened.append(arguments);
            return new Page;
        });
        navigator.addRoute(QStringLiteral("/novel"), [this](const QVariantMap& arguments) {
            read.append(arguments);
            return new Page;
        });
        // The window is really shown, since the lookups below skip invisible widgets and mouse
        // positions need a layout.
        navigator.resize(1280, 800);
        navigator.show();
    }
    // The global pointer is cleared in the destructor's body, while the navigator member is still
    // alive, so it never points at a destroyed object.
    ~GlobalSearchPageTest() override { Navigator::setMain(nullptr); }

    // The page as the narrow layout opens it, or as the wide layout's home tab.
    GlobalSearchPage* open(bool homeTab) {
        if (homeTab) {
            auto* page = new GlobalSearchPage;
            navigator.setRoot(page, QStringLiteral("/appinit"));
            return page;
        }
        // A bare widget lies beneath the pushed page, so that "取消" and back have a route to return
        // to.
        navigator.setRoot(new QWidget, QStringLiteral("/appinit"));
        navigator.push(QStringLiteral("/globalSearch"));
        // Null if the route did not produce a search page, which is why the caller asserts the
        // result.
        return qobject_cast<GlobalSearchPage*>(navigator.currentPage());
    }

    // Returns the first visible descendant of type T whose text matches exactly, or null. Buttons
    // are also matched by tooltip, so one that shows only an icon can be found by its name. The
    // root itself is not examined, because findChildren looks only below it.
    template <class T>
    T* visible(QWidget* root, const QString& text) {
        for (T* widget : root->findChildren<T*>()) {
            // Hidden widgets stay in the object tree, so without this a label of a part not on
            // show would count as found.
            if (!widget->isVisible()) continue;
            if constexpr (std::is_base_of_v<QAbstractButton, T>) {
                if (widget->text() == text || widget->toolTip() == text) return widget;
            } else if (widget->text() == text) {
                return widget;
            }
        }
        return nullptr;
    }

    // Submits a keyword the way a user does, with Return in the focused box; only the text itself
    // is set directly.
    void type(GlobalSearchPage* page, const QString& text) {
        page->searchBox()->setFocus();
        page->searchBox()->setText(text);  // keys of the test tool are ASCII only
        QTest::keyClick(page->searchBox(), Qt::Key_Return);
    }

    Navigator navigator;
    // Arguments of each opening of the detail page, in order; the list below does the same for the
    // reader.
    QList<QVariantMap> opened;
    QList<QVariantMap> read;
};

}  // namespace

// Follows one search from the keyword to the detail page, the reader and back to the history. The
// order matters: each opened page is popped before the next click, since the list has to be on
// show again to take it.
TEST_F(GlobalSearchPageTest, ASubmittedKeywordShowsTheHitsAndAClickOpensTheDetail) {
    SampleSite& site = startSite();
    storeNovels(site);
    GlobalSearchPage* page = open(false);
    ASSERT_TRUE(page);
    EXPECT_TRUE(visible<QLabel>(page, QStringLiteral("搜索设置(已选2个规则)")));
    EXPECT_TRUE(visible<QLabel>(page, QStringLiteral("最近搜索")));

    type(page, book(2).title);
    WorkListView* list = page->resultList();
    // Finished and shown are two conditions: the click below needs rows that are both complete and
    // laid out.
    ASSERT_TRUE(waitUntil([&] { return page->controller()->progress() == 1.0 && list->isVisible(); }));
    // More than one hit is needed, because row 0 is clicked and row 1 gets the right click.
    ASSERT_GT(list->model()->rowCount(), 1);
    EXPECT_FALSE(page->statusLine()->isVisible());
    // Item views take mouse events on their viewport, and visualRect is in viewport coordinates,
    // so both must refer to it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(RouteArguments::work(opened.front()), page->controller()->filteredResults().front().searchItem);
    EXPECT_EQ(RouteArguments::rule(opened.front()).siteId, QStringLiteral("sample-novel"));
    navigator.pop();
    // A right click, the long press of a touch screen, opens the reader of the rule's site type at once.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // A simulated right click does not produce a context menu event by itself, so the event is
    // built by hand with its local and global position.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, second.center(), list->viewport()->mapToGlobal(second.center()));
    QApplication::sendEvent(list->viewport(), &menu);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(RouteArguments::work(read.front()), page->controller()->filteredResults()[1].searchItem);
    navigator.pop();
    settleEvents();  // the opener resumes once its reader closed

    // Typing brings the history back, with the keyword as a chip; "取消" closes the page of its own.
    QTest::keyClicks(page->searchBox(), QStringLiteral("x"));
    EXPECT_TRUE(page->historyChips()->isVisible());
    // The chips are filled from the stored history some time after the search, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return page->historyChips()->keywords() == QStringList{book(2).title}; }));
    visible<QAbstractButton>(page, QStringLiteral("取消"))->click();
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/appinit"));
}

// No rules are stored here, so a chip's search ends in the status line instead of hits. The test
// then removes one chip by right click and the rest with "清空".
TEST_F(GlobalSearchPageTest, ChipsSearchAgainAreRemovedOneByOneOrAllAtOnce) {
    // The keyword's length in bytes is added to its time stamp: 3 ms for "甲" and for "乙", which
    // take three bytes each in UTF-8, and 0 for the empty keyword.
    for (const char* keyword : {"甲", "乙", ""})
        runTask(SearchHistoryManage::addAndUpdateSearchKey(
            {.time = Clock::nowMs() + std::int64_t(std::strlen(keyword)), .keyWord = QString::fromUtf8(keyword)}));
    GlobalSearchPage* page = open(true);
    HistoryChips* chips = page->historyChips();
    ASSERT_TRUE(waitUntil([&] { return chips->keywords().size() == 3; }));
    EXPECT_TRUE(chips->keywords().contains(QString()));  // an empty keyword is a chip without text

    QTest::mouseClick(chips->viewport(), Qt::LeftButton, {}, chips->chipRect(0).center());
    // Clicking a chip has to put its keyword into the box as well as start the search.
    EXPECT_EQ(page->searchBox()->text(), chips->keywords().front());
    EXPECT_TRUE(page->controller()->showSearchList());
    // No rule: the status line says so, and "取消" on the home tab stops and keeps the page.
    ASSERT_TRUE(waitUntil([&] {
        return page->statusLine()->text() == QStringLiteral("可用规则为空") && page->statusLine()->isVisible();
    }));
    visible<QAbstractButton>(page, QStringLiteral("取消"))->click();
    EXPECT_EQ(navigator.currentPage(), page);
    EXPECT_FALSE(page->controller()->showSearchList());

    // Copied before the event, because the chip list shrinks and its front then names another
    // keyword.
    const QString removed = chips->keywords().front();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, chips->chipRect(0).center(),
                           chips->viewport()->mapToGlobal(chips->chipRect(0).center()));
    QApplication::sendEvent(chips->viewport(), &menu);
    // The chip disappears only after the event has been handled, so the count is awaited and not
    // read at once.
    ASSERT_TRUE(waitUntil([&] { return chips->keywords().size() == 2; }));
    EXPECT_FALSE(chips->keywords().contains(removed));
    visible<QAbstractButton>(page, QStringLiteral("清空"))->click();
    EXPECT_TRUE(waitUntil([&] { return chips->keywords().isEmpty(); }));
}

// Drives the dialog through its popup menus and checks each choice in four places: the row's
// label, the record in memory, the rule count on the page and the stored record.
TEST_F(GlobalSearchPageTest, TheOptionsDialogStoresEachChoiceAndTheCountFollows) {
    SampleSite& site = startSite();
    storeNovels(site);
    store({ruleOf(site, "sample-comic"), ruleOf(site, "sample-audio")});
    // A narrow window, so that the row heights measured below are those of the tight layout.
    navigator.resize(420, 800);
    GlobalSearchPage* page = open(true);
    EXPECT_TRUE(visible<QLabel>(page, QStringLiteral("搜索设置(已选4个规则)")));
    bool closed = false;
    // The lambda captures nothing and takes its pointers as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the temporary closure, which is gone by
    // the time the coroutine resumes.
    launch([](GlobalSearchPage* p, bool* done) -> Task<> {
        co_await p->showSearchOption();
        *done = true;
    }(page, &closed));
    // Looked up right after launch, so the dialog must already hang below the page's window when
    // the coroutine first suspends.
    auto* dialog = page->window()->findChild<SearchOptionPage*>();
    ASSERT_TRUE(dialog);
    // Pending layout events have to run first, or the heights below would be measured too early.
    settleEvents();
    // Four rows one below the other, none squeezed.
    const auto rows = dialog->findChildren<SettingsRow*>();
    ASSERT_EQ(rows.size(), 4);
    for (SettingsRow* row : rows) EXPECT_GE(row->height(), 48);
    // The last row's bottom right corner, mapped into the dialog, must lie inside it; otherwise
    // the rows would run out of view.
    EXPECT_TRUE(dialog->rect().contains(rows.back()->mapTo(dialog, rows.back()->rect().bottomRight())));
    // Picks a value in the named row: finds the row by its label, opens its menu with a click,
    // triggers the matching action and checks that the row now shows the value. A failed ASSERT in
    // here leaves only the lambda, and the test goes on after the call.
    const auto choose = [&](const QString& row, const QString& value) {
        SettingsRow* settings = nullptr;
        for (SettingsRow* candidate : dialog->findChildren<SettingsRow*>())
            if (visible<QLabel>(candidate, row)) settings = candidate;
        ASSERT_TRUE(settings) << row.toStdString();
        QTest::mouseClick(settings, Qt::LeftButton);
        QMenu* menu = nullptr;
        // The assignment inside the condition is intended: it keeps the popup found by the last
        // poll for use below.
        ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        for (QAction* action : menu->actions())
            if (action->text() == value) {
                // The value must not be the current one already, or choosing it would prove
                // nothing.
                EXPECT_FALSE(action->isChecked());
                action->trigger();
            }
        // trigger() runs the action but does not close the menu, and an open one would be taken
        // for the next row's popup.
        menu->close();
        EXPECT_TRUE(visible<QLabel>(settings, value)) << value.toStdString();
    };
    choose(QStringLiteral("搜索类型"), QStringLiteral("文字"));
    choose(QStringLiteral("结果过滤"), QStringLiteral("精确"));
    choose(QStringLiteral("显示类型"), QStringLiteral("网格双列-宽图"));
    const auto& record = AppDataUniqueMange::appDataUnique();
    EXPECT_EQ(record->sourceType, std::int64_t(SearchSiteRuleType::novel));
    EXPECT_EQ(record->searchFilter, std::int64_t(SearchOption::accurate));
    EXPECT_EQ(record->searchDisplayType, std::int64_t(DisplayType::grid4));
    // Closing the dialog is what lets the awaiting coroutine go on and set the flag.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // With the type set to novels, the comic and the audio rule drop out of the four.
    EXPECT_TRUE(visible<QLabel>(page, QStringLiteral("搜索设置(已选2个规则)")));
    // Stored: the record on disk holds the same once its write, started without waiting, has committed.
    EXPECT_TRUE(waitUntil([] {
        // The collection is read anew on each poll, and the empty check guards front().
        const auto stored = AppDataUniqueMange::collection().all();
        return !stored.empty() && stored.front().searchFilter == std::int64_t(SearchOption::accurate);
    }));
}

// Four rules compete for three slots while each answer takes 300 ms, so going back after 100 ms
// meets both running and queued requests.
TEST_F(GlobalSearchPageTest, LeavingThePageInMidSearchIsSafe) {
    SampleSite& site = startSite();
    site.setDelayMs(300);
    storeNovels(site);
    store({ruleOf(site, "sample-novel-api", QStringLiteral("-2")),
           ruleOf(site, "sample-novel-api", QStringLiteral("-3"))});
    GlobalSearchPage* page = open(false);
    // The page is destroyed on the way back; a QPointer turns null by itself, so it can be asked
    // safely whether the controller is gone.
    QPointer<GlobalSearchController> controller(page->controller());
    type(page, book(2).title);
    // A condition that is never true simply runs the event loop for 100 ms.
    waitUntil([] { return false; }, 100);  // three requests out, one waiting for a slot
    EXPECT_TRUE(navigator.back());
    EXPECT_TRUE(waitUntil([&] { return controller.isNull(); }));
    // The pool is shared by all controllers, so a slot kept by a closed page would be missing from
    // later searches.
    EXPECT_TRUE(waitUntil([] { return GlobalSearchController::searchPool().freeSlots() == 3; }));
}

// A chip is as wide as its keyword: digits, Latin and Chinese alike show whole; only a keyword wider than the
// view is elided.
TEST(HistoryChipDelegate, AChipShowsItsWholeKeyword) {
    // A plain widget stands in for the list view; its width of 420 is the limit for the widest
    // chip.
    QWidget view;
    view.resize(420, 200);
    HistoryChipDelegate delegate;
    // The last keyword repeats two characters 60 times, 120 in all, and is the one that cannot
    // fit.
    QStringListModel model(QStringList{u"关键词123"_qs, u"关键词4"_qs, u"Abc 0.5 第3章"_qs, u"一"_qs, u"1111111"_qs,
                                       u"很长"_qs.repeated(60)});
    QStyleOptionViewItem option;
    // The delegate gets to know the width of the view through this pointer.
    option.widget = &view;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString keyword = model.index(row).data().toString();
        const QSize hint = delegate.sizeHint(option, model.index(row));
        // Goes the full round from size hint to text room to drawn text. A hint even slightly too
        // narrow would show up here as an elided keyword.
        const QString shown = HistoryChipDelegate::chipText(keyword, HistoryChipDelegate::textWidth(hint));
        if (row + 1 < model.rowCount())
            EXPECT_EQ(shown, keyword);
        else
            EXPECT_TRUE(shown.endsWith(u'…') && hint.width() <= view.width()) << shown.toStdString();
    }
}
