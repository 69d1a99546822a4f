/*
 * Shows a work's chapters in a panel at the right edge, with a road selector above the rows and a
 * loading view that takes their place. What it shows is read from the DetailController:
 * chaptersChanged refills the selector and the list, and loadingChanged swaps the list for the
 * loading view. A picked road only goes to the controller, whose signal brings it back through
 * showRoads.
 */
#include "page/detail/detail_chapter_drawer.h"

#include "page/detail/detail_controller.h"
#include "widget/chapter_list_view.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// 85 percent of the window, at most 420: a window 400 wide gives 340, one 1000 wide gives 420.
int drawerWidth(QWidget* host) { return std::min(420, int(host->window()->width() * 0.85)); }
}  // namespace

DetailChapterDrawer::DetailChapterDrawer(QWidget* host, DetailController* controller)
    : SidePanel(host, Edge::Right, drawerWidth(host)), _controller(controller) {
    content()->setContentsMargins(0, Theme::unit, 0, 0);
    content()->setSpacing(0);

    _roadRow = new QWidget(this);
    auto* roadLayout = new QHBoxLayout(_roadRow);
    roadLayout->setContentsMargins(2 * Theme::unit, Theme::unit, 2 * Theme::unit, Theme::unit);
    auto* roadLabel = new QLabel(QStringLiteral("选择线路"), _roadRow);
    roadLabel->setFont(Theme::font(TextStyle::Label));
    _roads = new QComboBox(_roadRow);
    _roads->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _roads->setMinimumContentsLength(8);
    roadLayout->addWidget(roadLabel);
    roadLayout->addWidget(_roads, 1);

    _chapters = new ChapterListView(controller->searchItem(), this);
    _chapters->setTitle(QStringLiteral("章节目录"));
    // 50,000 rows stay instant when the view need not measure each one.
    _chapters->list()->setUniformItemSizes(true);
    _status = new StatusView(this);

    content()->addWidget(_chapters, 1);
    content()->insertWidget(0, _status, 1);
    // The road selector sits between the list's header and its rows.
    if (auto* inner = qobject_cast<QVBoxLayout*>(_chapters->layout())) inner->insertWidget(2, _roadRow);

    // activated fires only for the user's choice, so clear() and setCurrentIndex() in showRoads do
    // not call the controller again.
    connect(_roads, &QComboBox::activated, this, [this](int road) { _controller->setCurrentRoad(road); });
    connect(_chapters, &ChapterListView::chapterTapped, this, &DetailChapterDrawer::chapterTapped);
    connect(_chapters, &ChapterListView::closeRequested, this, &SidePanel::closePanel);
    connect(controller, &DetailController::chaptersChanged, this, &DetailChapterDrawer::showRoads);
    connect(controller, &DetailController::loadingChanged, this, &DetailChapterDrawer::showState);
    // The controller may have loaded before the drawer was made, so its present state is read
    // once.
    showRoads();
    showState();
}

void DetailChapterDrawer::showState() {
    const bool loading = _controller->chaptersLoading();
    if (loading) _status->showLoading(QStringLiteral("正在加载章节"));
    _status->setVisible(loading);
    _chapters->setVisible(!loading);
}

void DetailChapterDrawer::showRoads() {
    const auto& roads = _controller->roads();
    const int current = _controller->currentRoad();
    _roads->clear();
    for (std::size_t i = 0; i < roads.size(); ++i)
        _roads->addItem(roads[i].name + u'(' + QString::number(roads[i].chapters.size()) + u')');
    _roadRow->setVisible(!roads.empty());
    if (current >= 0) {
        _roads->setCurrentIndex(current);
        const ChapterRoad& road = roads[std::size_t(current)];
        // A road is a slice of the flat list: one that starts at 120 with 30 chapters covers 120
        // to 149.
        _chapters->model()->setRange(road.startIndex, std::int64_t(road.chapters.size()), true);
    } else {
        _chapters->model()->setRange(0, -1, true);
    }
    _chapters->setTitle(QStringLiteral("章节目录"));
    // Put off until control is back in the event loop, after the new range is set; the view as
    // context drops the call if it is destroyed first.
    QTimer::singleShot(0, _chapters, &ChapterListView::centreCurrent);
}
