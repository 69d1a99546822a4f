/*
 * Drives the chapter list as a real widget: first ChapterListView alone, to see where it scrolls
 * on opening, then the bottom sheet around it with mouse and keyboard. showChapterBottomSheet
 * returns a task that completes when the sheet closes, so the tests act on the open sheet first
 * and pass the task to runTask afterwards. Positions and key presses depend on layout and focus,
 * hence the shown windows and the turns of the event loop before a check.
 */
#include "support/run_task.h"
#include "widget/chapter_list_view.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace {

// Builds a work whose odd rows carry a date and whose even rows have an empty one, so both row
// heights occur. Without a stored count, chaptersCount equals the real number of chapters.
std::shared_ptr<SearchItem> work(int chapters, Int current, Int stored = {}) {
    auto item = std::make_shared<SearchItem>();
    std::vector<ChapterItem> list;
    for (int i = 0; i < chapters; ++i)
        list.push_back(ChapterItem{.name = u"第%1章 很长很长的章节名字"_qs.arg(i + 1),
                                   .time = i % 2 ? Text(u"2024-01-%1"_qs.arg(i % 28 + 1)) : Text(u""_qs)});
    item->chapters = ChapterList(std::move(list));
    item->durChapterIndex = current;
    item->chaptersCount = stored ? stored : Int(chapters);
    return item;
}

// A shown view, laid out and past its first frame.
std::unique_ptr<ChapterListView> shown(std::shared_ptr<SearchItem> item) {
    auto view = std::make_unique<ChapterListView>(std::move(item));
    view->resize(420, 560);
    view->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return view;
}

// Gives the row under the centre of the viewport, or -1 when no row lies there.
int middleRow(const ChapterListView& view) {
    const QWidget* viewport = view.list()->viewport();
    return view.list()->indexAt(QPoint(viewport->width() / 2, viewport->height() / 2)).row();
}

}  // namespace

TEST(ChapterSheet, OpensWithTheCurrentChapterInTheMiddle) {
    const auto view = shown(work(500, 250));
    EXPECT_EQ(middleRow(*view), 250);
    const QModelIndex current = view->list()->model()->index(250, 0);
    EXPECT_TRUE(current.data(ChapterListModel::CurrentRole).toBool());
    const QRect row = view->list()->visualRect(current);
    // Half a row of tolerance, because the row that covers the middle need not be centred on it
    // exactly.
    EXPECT_LE(std::abs(row.center().y() - view->list()->viewport()->height() / 2), row.height() / 2);

    // Near the ends the list stops at its first or last position.
    EXPECT_EQ(shown(work(500, 1))->list()->verticalScrollBar()->value(), 0);
    const auto last = shown(work(500, 499));
    // 499 is the last row of 500, so it cannot be brought to the middle and the bar rests at its
    // maximum.
    EXPECT_EQ(last->list()->verticalScrollBar()->value(), last->list()->verticalScrollBar()->maximum());
}

TEST(ChapterSheet, OutsideTheChaptersItStaysAtTheStart) {
    // No chapters at all, an index one past the last, a negative one and none: each leaves the
    // list at the top with no row marked as current.
    const struct {
        int chapters;
        Int current;
    } cases[] = {{0, 0}, {500, 500}, {500, -1}, {500, {}}};
    for (const auto& c : cases) {
        const auto view = shown(work(c.chapters, c.current));
        EXPECT_EQ(view->list()->verticalScrollBar()->value(), 0);
        bool highlighted = false;
        for (int i = 0; i < view->list()->model()->rowCount(); ++i)
            highlighted =
                highlighted || view->list()->model()->index(i, 0).data(ChapterListModel::CurrentRole).toBool();
        EXPECT_FALSE(highlighted) << c.chapters;
    }
}

TEST(ChapterSheet, HeaderCountsTheStoredNumberAndTapsTellTheIndex) {
    QWidget window;
    window.resize(420, 800);
    window.show();
    std::vector<int> tapped;
    // The stored count of 120 differs from the 40 real chapters, so the header shows which one it
    // uses. The callback decides about closing: a tap on row 2 closes the sheet with that index,
    // other taps leave it open.
    auto result = Utils::showChapterBottomSheet(&window, work(40, 3, 120), [&tapped](ChapterSheet& sheet, int index) {
        tapped.push_back(index);
        if (index == 2) sheet.closeWith(index);
    });
    QCoreApplication::processEvents();
    auto* sheet = window.findChild<ChapterSheet*>();
    ASSERT_TRUE(sheet);
    QStringList labels;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(u"目录(120)"_qs)) << labels.join(u'|').toStdString();

    QListView* list = sheet->chapters()->list();
    // Clicks at the row's place in the viewport, worked out at the moment of the click. The row
    // has to be scrolled into view beforehand, or the click would land outside the viewport.
    const auto click = [list](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    };
    list->scrollToTop();
    QCoreApplication::processEvents();
    click(0);  // its time is empty: one line, and the tap still counts
    EXPECT_TRUE(sheet->isOpen());
    click(2);
    const std::optional<QVariant> closedWith = runTask(std::move(result));
    EXPECT_EQ(tapped, (std::vector<int>{0, 2}));
    ASSERT_TRUE(closedWith);
    EXPECT_EQ(closedWith->toInt(), 2);
    // Row 1 has a date and needs a second line, so it must be taller than row 0.
    EXPECT_LT(list->visualRect(list->model()->index(0, 0)).height(),
              list->visualRect(list->model()->index(1, 0)).height());

    // Closed by its close button: no value.
    auto dismissed = Utils::showChapterBottomSheet(&window, work(3, 0), {});
    QCoreApplication::processEvents();
    // The first sheet may still be a child of the window, so the last one found is taken as the
    // new one.
    auto sheets = window.findChildren<ChapterSheet*>();
    ASSERT_FALSE(sheets.isEmpty());
    auto* close = sheets.last()->findChild<QAbstractButton*>();
    ASSERT_TRUE(close);
    close->click();
    // An empty optional tells a dismissal apart from a sheet closed with a chapter index.
    EXPECT_FALSE(runTask(std::move(dismissed)));
}

// The open sheet takes the keys of a long list: End, Home and the page keys move through the chapters.
TEST(ChapterSheet, TheKeysOfALongListMoveThroughIt) {
    QWidget window;
    window.resize(420, 800);
    window.show();
    // Qt reports a focus widget only while a window of the application is active, and the key
    // presses below go to that widget.
    QApplication::setActiveWindow(&window);
    auto result = Utils::showChapterBottomSheet(&window, work(300, 150), {});
    QCoreApplication::processEvents();
    auto* sheet = window.findChild<ChapterSheet*>();
    ASSERT_TRUE(sheet);
    QListView* list = sheet->chapters()->list();
    // The test never sets the focus itself, so the sheet must have given it to the list on
    // opening.
    ASSERT_EQ(QApplication::focusWidget(), list);
    const auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    };
    QScrollBar* bar = list->verticalScrollBar();
    press(Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Each page key is tried from the end that leaves it room to move: up from the maximum, down
    // from 0.
    press(Qt::Key_PageUp);
    EXPECT_LT(bar->value(), bar->maximum());
    press(Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    press(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
    // Closes without a value so that the task can complete; runTask waits for that.
    sheet->closeWith({});
    runTask(std::move(result));
}
