/*
 * Shows the episodes of the current road and turns a click into an absolute episode index. The
 * model keeps no list of its own: it asks the player model afresh on each call and turns that
 * model's signals into resets or repaints. The delegate paints and measures the cells, with the
 * grid's cell width pushed in by the view on resize. Rows count within the road, whereas the
 * player model counts over all chapters, so indexes are converted where the two meet.
 */
#include "page/video/episode_list.h"

#include "page/video/video_player_model.h"
#include "widget/theme.h"

#include <QPainter>
#include <QScrollBar>

namespace {

class EpisodeDelegate : public QStyledItemDelegate {
public:
    EpisodeDelegate(EpisodeListView::Shape shape, QObject* parent) : QStyledItemDelegate(parent), _shape(shape) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool current = index.data(EpisodeListModel::CurrentRole).toBool();
        const bool hovered = option.state & QStyle::State_MouseOver;
        // The inset of 4 on each side leaves a gap of 8 between two cells that touch, as they do
        // in a row of the grid.
        const QRectF cell = QRectF(option.rect).adjusted(4, 4, -4, -4);
        // The current episode filled, the others outlined: both read on any surface the list lies on.
        QColor fill = current ? Theme::color(ColorRole::PrimaryContainer) : QColor(Qt::transparent);
        // The hover tint is blended over a base colour; a cell that is not current has a
        // transparent fill, so Surface stands in as its base.
        if (hovered)
            fill = Theme::overlay(current ? fill : Theme::color(ColorRole::Surface), Theme::color(ColorRole::OnSurface),
                                  0.08);
        painter->setPen(current ? QPen(Qt::NoPen) : QPen(Theme::color(ColorRole::OutlineVariant), 1));
        painter->setBrush(fill);
        // Half a pixel inwards puts the one-pixel outline onto whole pixels instead of smearing it
        // over two.
        painter->drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), Theme::unit, Theme::unit);
        QFont font = Theme::font(TextStyle::Label);
        font.setBold(current);
        painter->setFont(font);
        painter->setPen(Theme::color(current ? ColorRole::OnPrimaryContainer : ColorRole::OnSurface));
        // The cell is already inset by 4, so taking that off here makes the padding exactly two
        // units from the item's edge. The strip's sizeHint reserves the same padding plus 8 to
        // spare.
        const QRectF text = cell.adjusted(Theme::unit * 2 - 4, 0, -(Theme::unit * 2 - 4), 0);
        painter->drawText(
            text, Qt::AlignCenter,
            painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, int(text.width())));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (_shape == EpisodeListView::Shape::Grid) return {_cellWidth, 48};
        QFont font = Theme::font(TextStyle::Label);
        // Measured in bold although most chips are painted regular: a chip then keeps its width
        // when it becomes the current one.
        font.setBold(true);
        const int width = QFontMetrics(font).horizontalAdvance(index.data().toString()) + Theme::unit * 4 + 8;
        Q_UNUSED(option);
        // A text that needs 30 still gets 64, and one that needs 400 gets 240 and is elided by
        // paint().
        return {std::clamp(width, 64, 240), 44};
    }

    void setCellWidth(int width) { _cellWidth = width; }

private:
    EpisodeListView::Shape _shape;
    int _cellWidth = 160;
};

}  // namespace

EpisodeListModel::EpisodeListModel(VideoPlayerModel* model, QObject* parent)
    : QAbstractListModel(parent), _model(model) {
    // Both signals change which rows exist, so the whole model resets. While the chapters are
    // being loaded rowCount() is 0, and the list stands empty until the second
    // initChaptersChanged.
    for (auto signal : {&VideoPlayerModel::roadsChanged, &VideoPlayerModel::initChaptersChanged})
        connect(model, signal, this, [this] {
            beginResetModel();
            endResetModel();
        });
    // Only the highlight moves here, so the rows are repainted without a reset and the user's
    // scroll position stays.
    connect(model, &VideoPlayerModel::searchItemChanged, this, [this] {
        if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {CurrentRole});
    });
}

int EpisodeListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || _model->isInitChapters()) return 0;
    return int(_model->episodes().chapters.size());
}

QVariant EpisodeListModel::data(const QModelIndex& index, int role) const {
    const VideoPlayerModel::Episodes list = _model->episodes();
    if (!index.isValid() || index.row() >= int(list.chapters.size())) return {};
    const std::int64_t absolute = list.absolute(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return list.chapters[size_t(index.row())].name.value_or(QStringLiteral("null"));
        case AbsoluteIndexRole: return QVariant::fromValue<qint64>(absolute);
        case CurrentRole: return absolute == _model->currentIndex();
        default: return {};
    }
}

int EpisodeListModel::currentRow() const {
    // A negative start means there are no roads and rows equal absolute indexes. With a road that
    // starts at 12, current index 15 is row 3, while index 5 gives -7 and so -1.
    const VideoPlayerModel::Episodes list = _model->episodes();
    const std::int64_t row = list.start < 0 ? _model->currentIndex() : _model->currentIndex() - list.start;
    return row >= 0 && row < std::int64_t(list.chapters.size()) ? int(row) : -1;
}

EpisodeListView::EpisodeListView(VideoPlayerModel* model, Shape shape, QWidget* parent)
    : QListView(parent), _episodes(new EpisodeListModel(model, this)), _shape(shape) {
    setModel(_episodes);
    _delegate = new EpisodeDelegate(shape, this);
    setItemDelegate(_delegate);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    if (shape == Shape::Strip) {
        setFlow(QListView::LeftToRight);
        setWrapping(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The 44 repeats the chip height in the delegate's sizeHint; change both together.
        setFixedHeight(44 + 12);
        setSpacing(Theme::unit);
    } else {
        setViewMode(QListView::IconMode);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        // Icon mode would otherwise let the user drag the episodes about.
        setMovement(QListView::Static);
        setUniformItemSizes(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The signal carries the absolute index, not the row: row 3 of a road that starts at 12 is
    // sent as 15.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        Q_EMIT episodeChosen(index.data(EpisodeListModel::AbsoluteIndexRole).toLongLong());
    });
    // Connected after setModel(), so the view has handled the reset itself before it is asked to
    // scroll.
    connect(_episodes, &QAbstractItemModel::modelReset, this, &EpisodeListView::showCurrent);
}

void EpisodeListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (_shape != Shape::Grid) return;
    // Two columns that fill the width.
    const int cell = std::max(80, viewport()->width() / 2 - 1);
    // The width goes to the delegate before the grid size changes, so the new layout already asks
    // for cells of that width. A viewport of 401 gives 199 each; the pixel taken off keeps two
    // columns from overflowing. Below 162 the minimum of 80 takes over.
    static_cast<EpisodeDelegate*>(_delegate)->setCellWidth(cell);
    setGridSize(QSize(cell, 52));
}

void EpisodeListView::showCurrent() {
    const int row = _episodes->currentRow();
    if (row < 0) return;
    scrollTo(_episodes->index(row),
             _shape == Shape::Strip ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
}
