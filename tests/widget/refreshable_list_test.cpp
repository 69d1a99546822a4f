/*
 * Drives a RefreshableList around a QListView through refreshing, paging, failing and retrying,
 * with coroutines in place of a real data source. Both page functions work on a Pages object that
 * the test owns: they fill its model, count what was served and throw when told to. The tests
 * start an action, wait with settle until the list is neither refreshing nor loading, then compare
 * the state, the row count and the visible label texts. Pages is declared before the list, so it
 * outlives the list that calls back into it.
 */
#include "widget/refreshable_list.h"
#include "widget/status_view.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>

namespace {

struct Pages {
    QStringListModel model;
    // Number of the last page delivered. A page function answers More while this is below pages
    // and End once they are equal.
    int served = 0;
    int pages = 3;
    bool fail = false;
};

// The co_return makes this a coroutine, so the throw travels through the Task instead of leaving
// the call directly. The check comes first, so a failed call leaves the model and the count as
// they were.
Task<RefreshableList::Page> firstPage(Pages* pages) {
    if (pages->fail) throw std::runtime_error("网络错误");
    QStringList rows;
    for (int i = 0; i < 30; ++i) rows << u"作品 %1"_qs.arg(i);
    pages->model.setStringList(rows);
    // A refresh replaces the rows and starts counting again at 1, so the next page asked for is
    // the second.
    pages->served = 1;
    co_return pages->served < pages->pages ? RefreshableList::Page::More : RefreshableList::Page::End;
}

Task<RefreshableList::Page> nextPage(Pages* pages) {
    if (pages->fail) throw std::runtime_error("网络错误");
    QStringList rows = pages->model.stringList();
    // The size is read before the append, so numbering carries on from the existing rows: with 30
    // rows present, the new ones are numbered 30 to 59.
    for (int i = 0; i < 30; ++i) rows << u"作品 %1"_qs.arg(rows.size());
    pages->model.setStringList(rows);
    ++pages->served;
    co_return pages->served < pages->pages ? RefreshableList::Page::More : RefreshableList::Page::End;
}

// Visibility is judged relative to the given widget, so a label hidden inside the list is left out
// even though it still holds its text.
QStringList shownTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

// Returns true at once when the list is in neither state, so it cannot tell a finished load from
// one that never began. The row counts and states checked after it do that. After five seconds
// without settling it returns false.
bool settle(const RefreshableList& list) {
    return QTest::qWaitFor(
        [&] {
            return list.state() != RefreshableList::State::Refreshing &&
                   list.state() != RefreshableList::State::Loading;
        },
        5000);
}

}  // namespace

TEST(RefreshableList, GrowsToTheEndAndSaysSo) {
    Pages pages;
    auto* view = new QListView;
    view->setModel(&pages.model);
    RefreshableList list(view);
    list.setRefresh([&pages] { return firstPage(&pages); });
    list.setLoadMore([&pages] { return nextPage(&pages); });
    list.setEmptyText(u"暂时还没有收藏内容哟~~~"_qs);
    list.resize(420, 400);
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    // Nothing has been requested yet; an empty model alone is enough to bring up the empty text.
    EXPECT_TRUE(shownTexts(list).contains(u"暂时还没有收藏内容哟~~~"_qs));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_F5);  // F5 refreshes
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(pages.model.rowCount(), 30);
    list.refreshAction()->trigger();  // over rows, the strip above them tells how it went
    ASSERT_TRUE(settle(list));
    EXPECT_TRUE(shownTexts(list).contains(u"刷新完成"_qs));

    // Scrolling near the end loads the next page, until the last one.
    for (int page = 2; page <= 3; ++page) {
        // The scroll bar's maximum grows only once the new rows are laid out. Without this, the
        // next line would scroll to the old maximum, where the bar may already stand, and no
        // scrolling would happen.
        QCoreApplication::processEvents();  // the list lays out its new rows
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        ASSERT_TRUE(settle(list));
        EXPECT_EQ(pages.model.rowCount(), 30 * page);
    }
    // The third page makes served equal to pages, 3 of 3, so nextPage answered End.
    EXPECT_EQ(list.state(), RefreshableList::State::NoMore);
    QCoreApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownTexts(list).contains(u"没有更多数据"_qs));
    list.loadMore();
    EXPECT_EQ(pages.served, 3);  // nothing more is asked for
}

TEST(RefreshableList, FailuresShowAndCanBeRetried) {
    Pages pages;
    // Five pages keep the second one from being the last, so the successful retry at the end
    // leaves the list Idle and not NoMore.
    pages.pages = 5;
    auto* view = new QListView;
    view->setModel(&pages.model);
    RefreshableList list(view);
    list.setRefresh([&pages] { return firstPage(&pages); });
    list.setLoadMore([&pages] { return nextPage(&pages); });
    list.resize(420, 400);
    list.show();

    pages.fail = true;
    list.refresh();
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list.state(), RefreshableList::State::RefreshFailed);
    // Joining turns the check into a substring search. On the list itself, contains would demand a
    // label whose whole text matches, and the failure text may share a label with other words.
    EXPECT_TRUE(shownTexts(list).join(u'|').contains(u"刷新失败"_qs));
    EXPECT_TRUE(shownTexts(list).join(u'|').contains(u"网络错误"_qs));

    pages.fail = false;
    // Calls actionTriggered directly, with no button press; the 30 rows below show that the
    // refresh ran again.
    list.findChild<StatusView*>()->actionTriggered();  // "重试"
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(pages.model.rowCount(), 30);

    pages.fail = true;
    QCoreApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list.state(), RefreshableList::State::LoadFailed);
    EXPECT_TRUE(shownTexts(list).contains(u"加载失败"_qs));
    // Scrolling on does not hammer the failed page; asking again does.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() - 1);
    // Moving one step off the end and back makes the value really change, since setting a scroll
    // bar to the value it already has emits nothing. The state is read without waiting, so a newly
    // started load would show up as Loading.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_EQ(list.state(), RefreshableList::State::LoadFailed);
    pages.fail = false;
    list.loadMore();
    ASSERT_TRUE(settle(list));
    // The failed attempt added no rows, so the retry brings the second page and 30 rows become 60.
    EXPECT_EQ(pages.model.rowCount(), 60);
    EXPECT_EQ(list.state(), RefreshableList::State::Idle);
}
