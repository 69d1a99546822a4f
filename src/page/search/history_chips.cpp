/*
 * Shows keywords as rounded chips that wrap like words, using a list view over a string list model
 * and a delegate that measures and paints each chip. The view never edits its own list: clicks,
 * keys and the context menu become signals carrying the keyword, and the chips change when
 * setKeywords() is called. Size and painting share the constants below, and each item's cell
 * includes its gap at the right and bottom.
 */
#include "page/search/history_chips.h"

#include "widget/theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStringListModel>

namespace {
constexpr int chipHeight = 32;
constexpr int gap = 8;  // between chips, both ways
constexpr int padding = 12;
}  // namespace

void HistoryChipDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Takes the gap back off the cell: an 82 by 40 cell paints a 74 by 32 chip.
    const QRectF chip = QRectF(option.rect).adjusted(0, 0, -gap, -gap);
    QColor fill = Theme::color(ColorRole::SurfaceContainerHigh);
    // Pressed is tested before hover, since a chip under the mouse button is usually hovered as
    // well.
    if (option.state & QStyle::State_Sunken)
        fill = Theme::overlay(fill, Theme::color(ColorRole::OnSurface), 0.12);
    else if (option.state & QStyle::State_MouseOver)
        fill = Theme::overlay(fill, Theme::color(ColorRole::OnSurface), 0.08);
    painter->setPen(QPen(Theme::color(ColorRole::OutlineVariant), 1));
    painter->setBrush(fill);
    // A one-pixel pen is centred on its path, so half a pixel of inset keeps the border inside the
    // chip.
    painter->drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), chip.height() / 2, chip.height() / 2);
    if (option.state & QStyle::State_HasFocus && showsFocus(option.widget)) {
        painter->setPen(QPen(Theme::color(ColorRole::Primary), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(chip.adjusted(1, 1, -1, -1), chip.height() / 2, chip.height() / 2);
    }
    painter->setFont(Theme::font(TextStyle::Label));
    painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
    const QRectF text = chip.adjusted(padding, 0, -padding, 0);
    painter->drawText(text, Qt::AlignCenter, chipText(index.data().toString(), text.width()));
    painter->restore();
}

QString HistoryChipDelegate::chipText(const QString& keyword, qreal width) {
    // The same measure as the size, with its fraction: a keyword that fits is never cut.
    return QFontMetricsF(Theme::font(TextStyle::Label)).elidedText(keyword, Qt::ElideRight, width);
}

// Undoes sizeHint(): a hint 82 wide leaves 82 - 8 - 24 = 50 for the text.
qreal HistoryChipDelegate::textWidth(const QSize& hint) { return hint.width() - gap - 2 * padding; }

QSize HistoryChipDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Rounded up so the text area is never narrower than the text: 49.3 becomes 50, where 49 would
    // elide a keyword that fits.
    const int text =
        int(std::ceil(QFontMetricsF(Theme::font(TextStyle::Label)).horizontalAdvance(index.data().toString())));
    // A chip is never wider than its view, so a long keyword is elided instead of cut.
    const int widest = option.widget ? std::max(2 * padding + gap, option.widget->width() - 2) : 600;
    // Text 50 wide gives 74 + 8 = 82; text 5 wide is raised to the chip height, giving 40. In a
    // view 300 wide, text of 400 is capped at 298.
    return {std::min(widest, std::max(text + 2 * padding, chipHeight) + gap), chipHeight + gap};
}

HistoryChips::HistoryChips(QWidget* parent) : QListView(parent), _model(new QStringListModel(this)) {
    setModel(_model);
    setItemDelegate(new HistoryChipDelegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Icon mode lets items be dragged about by default; static movement keeps the chips in list
    // order.
    setMovement(QListView::Static);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    // Without selection there is still a current chip, which the keyboard handling and the focus
    // ring rely on.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Items of a string list model are editable, so a double click could otherwise open an editor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& index) { Q_EMIT keywordActivated(index.data().toString()); });
    connect(&Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
}

// Replacing the list resets the model, so no chip is current afterwards until one is clicked or
// reached by key.
void HistoryChips::setKeywords(const QStringList& keywords) { _model->setStringList(keywords); }

QStringList HistoryChips::keywords() const { return _model->stringList(); }

// The rectangle is the whole cell, gap included; a row outside the list gives an empty one.
QRect HistoryChips::chipRect(int row) const { return visualRect(_model->index(row)); }

void HistoryChips::contextMenuEvent(QContextMenuEvent* event) {
    // A request from the keyboard has no meaningful pointer position, so it applies to the current
    // chip.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid()) return;
    event->accept();
    Q_EMIT keywordRemoveRequested(index.data().toString());
}

void HistoryChips::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    // Handled here because Return does not emit clicked, the signal the constructor connects.
    if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT keywordActivated(index.data().toString());
        return;
    }
    if (index.isValid() && event->key() == Qt::Key_Delete) {
        Q_EMIT keywordRemoveRequested(index.data().toString());
        return;
    }
    // Other keys, such as the arrows that move the current chip, keep the list view's behaviour.
    QListView::keyPressEvent(event);
}
