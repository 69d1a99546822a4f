/*
 * Exercises WorkListView on a WorkListModel filled with made-up works: how its grid divides the
 * width, which work its signals carry, and how keyboard focus enters and is drawn. Layout is read
 * back through gridSize and visualRect, which are meaningful only after pending events have run.
 * Signals are compared by shared pointer, so the view must hand out the model's own object and not
 * an equal copy. The ring is checked by grabbing the viewport and reading a pixel.
 */
#include "widget/work_list_view.h"
#include "widget/theme.h"
#include "widget/work_list_model.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

std::vector<std::shared_ptr<SearchItem>> works(int count) {
    std::vector<std::shared_ptr<SearchItem>> list;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<SearchItem>();
        item->name = u"一部名字非常非常长的作品，长到一行放不下也还要继续写下去 %1"_qs.arg(i);
        item->url = u"https://a.test/%1"_qs.arg(i);
        list.push_back(std::move(item));
    }
    return list;
}

}  // namespace

TEST(WorkListView, GridsFitTheirColumnsToTheWidth) {
    // Expected column counts at three window widths, with the cell's width divided by its height.
    // The 1.5 and 1.3 are the values passed to setWideAspects below; the other types are expected
    // to keep 0.65.
    const struct {
        DisplayType type;
        int at420, at600, at1280;  // columns
        double aspect;
    } cases[] = {
        {DisplayType::grid1, 2, 2, 5, 0.65},    {DisplayType::grid2, 3, 3, 7, 0.65},
        {DisplayType::grid3, 4, 4, 9, 0.65},    {DisplayType::grid4, 2, 2, 5, 1.5},
        {DisplayType::gridAuto, 3, 4, 9, 0.65}, {DisplayType::gridAuto2, 2, 2, 5, 1.3},
    };
    WorkListModel model;
    model.setItems(works(30));
    WorkListView view;
    view.setModel(&model);
    view.setWideAspects({.twoColumns = 1.5, .automatic = 1.3});
    view.show();
    for (const auto& c : cases) {
        view.setDisplayType(c.type);
        const auto fixed = WorkListView::gridLayoutOf(c.type).columns;
        int narrowCell = 0;
        // The 600 width must come first, because it sets narrowCell, which the other two widths
        // are compared with.
        for (const auto& [width, columns] :
             {std::pair{600, c.at600}, std::pair{1280, c.at1280}, std::pair{420, c.at420}}) {
            view.resize(width, 800);
            QCoreApplication::processEvents();
            const QSize cell = view.gridSize();
            if (width == 600) narrowCell = cell.width();
            // One pixel is held back before the integer division, so the cells never add up to the
            // full viewport width. With a viewport of 420 and three columns, 419 / 3 gives 139,
            // and 417 pixels are used.
            EXPECT_EQ(cell.width(), (view.viewport()->width() - 1) / columns) << int(c.type) << " at " << width;
            // The tolerance absorbs rounding to whole pixels: a width of 139 at 0.65 wants a
            // height of 213.8, and 213 gives about 0.653.
            EXPECT_NEAR(double(cell.width()) / cell.height(), c.aspect, 0.02);
            // A wide window adds columns instead of stretching the covers.
            if (fixed > 0) EXPECT_LE(cell.width(), narrowCell + 1) << int(c.type) << " at " << width;
            // Every cell of the first row stands side by side within the width.
            const QRect last = view.visualRect(model.index(columns - 1, 0));
            // Had the last expected column wrapped to the next row, its top would differ from that
            // of the first cell.
            EXPECT_EQ(last.top(), view.visualRect(model.index(0, 0)).top());
            EXPECT_LE(last.right(), view.viewport()->width());
        }
    }
    view.setDisplayType(DisplayType::list);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.visualRect(model.index(1, 0)).top(), SearchItemList::height);
}

TEST(WorkListView, ClicksMenusAndDeleteTellTheWork) {
    WorkListModel model;
    model.setItems(works(5));
    WorkListView view;
    view.setModel(&model);
    view.resize(420, 800);
    view.show();
    QCoreApplication::processEvents();
    QSignalSpy activated(&view, &WorkListView::workActivated);
    QSignalSpy menu(&view, &WorkListView::workMenuRequested);
    QSignalSpy removed(&view, &WorkListView::workDeleteRequested);

    // visualRect answers in viewport coordinates, so the mouse events below are sent to the
    // viewport and not to the view.
    const QPoint second = view.visualRect(model.index(1, 0)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].value<std::shared_ptr<SearchItem>>(), model.item(1));

    // QTest's mouse clicks go straight to the widget as mouse events, so the context menu event is
    // built by hand, with the global position it also carries.
    QContextMenuEvent right(QContextMenuEvent::Mouse, second, view.viewport()->mapToGlobal(second));
    QCoreApplication::sendEvent(view.viewport(), &right);
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu[0][0].value<std::shared_ptr<SearchItem>>(), model.item(1));

    // A key press carries no position, unlike the two events before it, yet the request must name
    // the same work they hit.
    QTest::keyClick(&view, Qt::Key_Delete);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].value<std::shared_ptr<SearchItem>>(), model.item(1));
}

// Tabbing into the list marks the list, not a row; the first Down goes to the first row, whose ring shows.
TEST(WorkListView, TheKeyboardComesInAtTheFirstRowAndItsPlaceShows) {
    WorkListModel model;
    model.setItems(works(5));
    QWidget window;
    // Created before the view, so it comes first in the tab order and a single Tab leads from it
    // into the list.
    auto* before = new QPushButton(u"前"_qs, &window);
    auto* view = new WorkListView(&window);
    view->setModel(&model);
    view->setGeometry(0, 40, 420, 700);
    window.resize(420, 760);
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_FALSE(view->currentIndex().isValid());
    const QColor ring = Theme::color(ColorRole::Primary);
    // Samples one pixel, centred and 3 below the top edge, and demands the exact theme colour, so
    // a ring that is thinner, moved or blended there fails. The grabbed image is in device pixels,
    // hence the scaling: at a ratio of 2, the point (210, 3) is read at (420, 6).
    const auto ringed = [&](const QRect& around) {
        const QImage shot = view->viewport()->grab().toImage();
        const QPoint at(around.center().x(), around.top() + 3);
        return QColor(shot.pixel(at * shot.devicePixelRatio())) == ring;
    };
    EXPECT_TRUE(ringed(view->viewport()->rect())) << "the list shows it has the keys";
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_TRUE(ringed(view->visualRect(model.index(0, 0))));
    QTest::keyClick(view, Qt::Key_Down);
    // In a grid of several columns Down would jump a whole line of cells, so moving from 0 to 1
    // also shows that the works stand in one column here.
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_TRUE(ringed(view->visualRect(model.index(1, 0))));
}
