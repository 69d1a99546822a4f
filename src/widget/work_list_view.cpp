/*
 * Shows works as row cards, compact cards or grid cells, and turns clicks and keys into signals
 * that carry the work. The display type and the wide aspects decide a grid layout, which
 * `applyLayout` turns into a delegate, view settings and a cell size; the setters and grid resizes
 * all end there. The view also draws its own keyboard focus ring, so changes of focus or current
 * row repaint the whole viewport.
 */
#include "widget/work_list_view.h"

#include "widget/image_loader.h"
#include "widget/theme.h"
#include "widget/work_list_model.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

WorkListView::GridLayout WorkListView::gridLayoutOf(DisplayType type, WideAspects wide) {
    switch (type) {
        case DisplayType::grid1: return {2, 0, 0.65, ImageFit::Cover};
        case DisplayType::grid2: return {3, 0, 0.65, ImageFit::Cover};
        case DisplayType::grid3: return {4, 0, 0.65, ImageFit::Cover};
        case DisplayType::grid4: return {2, 0, wide.twoColumns, ImageFit::Fill};
        case DisplayType::gridAuto: return {0, 150, 0.65, ImageFit::Cover};
        case DisplayType::gridAuto2: return {0, 300, wide.automatic, ImageFit::Fill};
        case DisplayType::list:
        case DisplayType::list2: break;
    }
    // The list types get the default layout, whose column count and cell width are both 0.
    return {};
}

WorkListView::WorkListView(QWidget* parent)
    : QListView(parent),
      _row(new SearchItemList(this)),
      _compact(new SearchItemList2(this)),
      _cell(new WorkGridCard(this)) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);  // the page's own background, as behind every other list
    verticalScrollBar()->setSingleStep(40);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (auto work = workAt(index)) Q_EMIT workActivated(std::move(work));
    });
    // Covers and colours are read while painting, so a finished image or a new theme needs only a
    // repaint, not a layout.
    connect(&ImageLoader::instance(), &ImageLoader::changed, viewport(), qOverload<>(&QWidget::update));
    connect(&Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
    applyLayout();
}

std::shared_ptr<SearchItem> WorkListView::workAt(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    return index.data(WorkListModel::WorkRole).value<std::shared_ptr<SearchItem>>();
}

int WorkListView::columnsOf(const GridLayout& grid, int width) {
    width = std::max(1, width);
    // With a count of 2 the widest cell is 600 / 2 = 300. The division below rounds up: 600 pixels
    // give 2 columns, 601 give 3 and 1000 give 4. `gridAuto` has no count, so its 150 is used
    // directly and 400 pixels give 3.
    const int widest = grid.columns > 0 ? narrowWidth / grid.columns : std::max(1, grid.maxCellWidth);
    return std::max({1, grid.columns, (width + widest - 1) / widest});
}

void WorkListView::setDisplayType(DisplayType type) {
    _type = type;
    _grid = gridLayoutOf(type, _wide);
    applyLayout();
}

void WorkListView::setWideAspects(WideAspects wide) {
    _wide = wide;
    // The aspect is part of `_grid`, so the layout has to be worked out again for the current
    // type.
    setDisplayType(_type);
}

void WorkListView::setCardOptions(WorkCardOptions options) {
    _options = std::move(options);
    applyLayout();
}

void WorkListView::applyLayout() {
    WorkCardOptions options = _options;
    // The fit follows the display type and replaces whatever `gridFit` the page passed; `_options`
    // itself keeps the page's value.
    options.gridFit = _grid.fit;
    for (WorkCardDelegate* delegate : {static_cast<WorkCardDelegate*>(_row), static_cast<WorkCardDelegate*>(_compact),
                                       static_cast<WorkCardDelegate*>(_cell)})
        delegate->setOptions(options);

    const bool grid = _type != DisplayType::list && _type != DisplayType::list2;
    if (!grid) {
        setViewMode(QListView::ListMode);
        setGridSize({});
        setSpacing(0);
        // Uniform sizes let the view measure one item for all, which suits the row card alone
        // among the two lists, with its constant height.
        setUniformItemSizes(_type == DisplayType::list);
        setItemDelegate(_type == DisplayType::list ? static_cast<QAbstractItemDelegate*>(_row) : _compact);
        scheduleDelayedItemsLayout();
        viewport()->update();
        return;
    }
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(0);
    setItemDelegate(_cell);
    const int width = std::max(1, viewport()->width());
    const int columns = columnsOf(_grid, width);
    // The view wraps a cell that would reach the very edge, so the row keeps one pixel spare.
    const int cell = std::max(1, (width - 1) / columns);
    // A viewport 600 wide with 2 columns has cells of 599 / 2 = 299, and at an aspect of 0.65 they
    // are 460 high. The lower bound of 0.1 keeps a zero aspect from dividing by zero.
    setGridSize({cell, int(std::round(cell / std::max(0.1, _grid.aspect)))});
    viewport()->update();
}

void WorkListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Cell sizes come from the viewport's width; the list modes don't depend on it here.
    if (viewMode() == QListView::IconMode) applyLayout();
}

void WorkListView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key says nothing about a place under the pointer, so it takes the current row and
    // opens at that row's centre.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (auto work = workAt(index)) {
        const QPoint at = event->reason() == QContextMenuEvent::Mouse
                              ? event->globalPos()
                              : viewport()->mapToGlobal(visualRect(index).center());
        Q_EMIT workMenuRequested(std::move(work), at);
        event->accept();
    }
}

void WorkListView::focusInEvent(QFocusEvent* event) {
    const bool hadCurrent = currentIndex().isValid();
    QListView::focusInEvent(event);
    // The base class may make the first row current when focus arrives. That choice is undone only
    // if no row was current before, so returning to the list keeps its place.
    if (!hadCurrent && currentIndex().isValid()) selectionModel()->clearCurrentIndex();
    viewport()->update();
}

void WorkListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    viewport()->update();
}

void WorkListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    viewport()->update();  // the ring leaves the whole list or the row before
}

void WorkListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!showsFocus(this)) return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::color(ColorRole::Primary), 2));
    painter.setBrush(Qt::NoBrush);
    const QModelIndex current = currentIndex();
    const QRect around = current.isValid() ? visualRect(current) : viewport()->rect();
    // The rows are painted first, so the ring lies on top. The inset of 3 keeps the 2 pixel pen
    // inside the row.
    painter.drawRoundedRect(QRectF(around).adjusted(3, 3, -3, -3), 12, 12);
}

void WorkListView::keyPressEvent(QKeyEvent* event) {
    const auto work = workAt(currentIndex());
    if (work && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT workActivated(work);
        return;
    }
    if (work && event->key() == Qt::Key_Delete) {
        Q_EMIT workDeleteRequested(work);
        return;
    }
    // Without a current work, Enter and Delete also go to the base class, as the arrow keys do.
    QListView::keyPressEvent(event);
}
