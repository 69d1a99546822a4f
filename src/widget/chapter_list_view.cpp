/*
 * Shows the chapters of a shared SearchItem and reports which one is tapped. ChapterListModel
 * exposes a window of the item's flat chapter list, starting at `_start`, and ChapterDelegate
 * paints its rows. ChapterListView adds a header and turns a tapped row back into a flat index
 * before emitting it. ChapterSheet wraps that view in a bottom panel, and showChapterBottomSheet
 * opens the sheet and suspends its caller until the panel closes. The item is read live rather
 * than copied, so a change to its chapter list needs a setRange call to reach the view.
 */
#include "widget/chapter_list_view.h"

#include "utils/completion.h"
#include "widget/buttons.h"
#include "widget/row_list.h"
#include "widget/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// A chapter row: its name, and its time as a second line when it has one.
class ChapterDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The two heights go with the one or two lines that paint() centres in the row, so a larger
    // font or a third line needs both changed.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {0, index.data(ChapterListModel::TimeRole).toString().isEmpty() ? 48 : 64};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem panel = option;
        // The selected state is borrowed to mean "current chapter". Whatever the view passed in is
        // overwritten both ways, so the style's highlight follows CurrentRole alone.
        if (index.data(ChapterListModel::CurrentRole).toBool())
            panel.state |= QStyle::State_Selected;
        else
            panel.state &= ~QStyle::State_Selected;
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

        const bool current = panel.state & QStyle::State_Selected;
        const QRectF inner = QRectF(option.rect).adjusted(2 * Theme::unit, 0, -2 * Theme::unit, 0);
        const QString time = index.data(ChapterListModel::TimeRole).toString();
        QFont name = Theme::font(TextStyle::Body);
        if (current) name.setWeight(QFont::Medium);
        const QFont small = Theme::font(TextStyle::BodySmall);
        const qreal nameHeight = QFontMetricsF(name).height();
        const qreal timeHeight = time.isEmpty() ? 0 : QFontMetricsF(small).height() + 2;
        // Both lines are centred as one block. With a name 20 high and a time font 16 high, the
        // block is 20 + 18 = 38, so in a row from 0 to 64 the name starts at 32 - 19 = 13.
        qreal top = inner.center().y() - (nameHeight + timeHeight) / 2;

        painter->save();
        painter->setFont(name);
        painter->setPen(Theme::color(current ? ColorRole::OnSecondaryContainer : ColorRole::OnSurface));
        const QString title =
            QFontMetricsF(name).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, inner.width());
        painter->drawText(QRectF(inner.left(), top, inner.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          title);
        if (!time.isEmpty()) {
            top += nameHeight + 2;
            painter->setFont(small);
            painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
            painter->drawText(QRectF(inner.left(), top, inner.width(), timeHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(small).elidedText(time, Qt::ElideRight, inner.width()));
        }
        painter->restore();
    }
};

}  // namespace

// ---- ChapterListModel ----

ChapterListModel::ChapterListModel(std::shared_ptr<const SearchItem> item, QObject* parent)
    : QAbstractListModel(parent), _item(std::move(item)) {}

// A full reset is used because the rows, their numbers and the underlying list may all differ
// afterwards. It also clears the view's current index, so centreCurrent has to be called again if
// the current chapter should be brought back to the middle.
void ChapterListModel::setRange(std::int64_t start, std::int64_t count, bool numbered) {
    beginResetModel();
    _start = std::max<std::int64_t>(0, start);
    _count = count;
    _numbered = numbered;
    endResetModel();
}

int ChapterListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The size is made signed before subtracting, so a start past the end gives a negative number
    // that is clamped to 0 instead of wrapping. With 30 chapters, start 25 and count 10, 5 are
    // left and 5 rows are shown.
    const std::int64_t left = std::max<std::int64_t>(0, std::int64_t(_item->chapterList().size()) - _start);
    return int(_count < 0 ? left : std::min(left, _count));
}

QVariant ChapterListModel::data(const QModelIndex& index, int role) const {
    // rowCount is worked out afresh from the item, so a row that no longer exists after the list
    // shrank yields an empty value instead of an access past its end.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::int64_t flat = _start + index.row();
    const ChapterItem& chapter = _item->chapterList()[std::size_t(flat)];
    switch (role) {
        case Qt::DisplayRole:
            // The number counts within the range, not in the flat list: with start 20, the first
            // row reads "1 - " and its name.
            if (_numbered)
                return QString::number(index.row() + 1) + QStringLiteral(" - ") + chapter.name.value_or(QString());
            return chapter.name.value_or(QString());
        case Qt::ToolTipRole: return chapter.name.value_or(QString());
        case TimeRole: return chapter.time.value_or(QString());
        // An unset durChapterIndex equals no flat index, so no row is highlighted then.
        case CurrentRole: return _item->durChapterIndex == flat;
        default: return {};
    }
}

std::optional<int> ChapterListModel::currentRow() const {
    const auto index = _item->durChapterIndex;
    // With start 20 and 10 rows, chapter 25 is row 5, while 19 and 30 fall outside the range and
    // give none.
    if (!index || *index - _start < 0 || *index - _start >= rowCount()) return std::nullopt;
    return int(*index - _start);
}

// ---- ChapterListView ----

ChapterListView::ChapterListView(std::shared_ptr<const SearchItem> item, QWidget* parent)
    : QWidget(parent), _model(new ChapterListModel(item, this)), _list(new QListView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(2 * Theme::unit, Theme::unit, Theme::unit, Theme::unit);
    _title = new QLabel(u"目录("_qs + QString::number(item->chaptersCount.value_or(0)) + u')', this);
    auto* title = _title;
    // Plain text keeps a title that looks like markup literal, including those set later through
    // setTitle.
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::font(TextStyle::TitleSmall));
    auto* close = new IconButton(u"close"_qs, u"关闭"_qs, this);
    header->addWidget(title, 1);
    header->addWidget(close);
    layout->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    // The palette holds a fixed colour, so it must be built again on each theme change.
    const auto recolour = [divider] {
        QPalette palette = divider->palette();
        QColor line = Theme::color(ColorRole::Outline);
        line.setAlphaF(0.2f);
        palette.setColor(QPalette::Window, line);
        divider->setPalette(palette);
    };
    recolour();
    connect(&Theme::instance(), &Theme::changed, divider, recolour);
    layout->addWidget(divider);

    makeRowList(_list, _model, new ChapterDelegate(_list));
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setAutoFillBackground(false);
    layout->addWidget(_list, 1);
    setFocusProxy(_list);

    // The start is read at the moment of the tap, so the index stays right after setRange. With
    // start 20, row 3 is reported as 23.
    connect(_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { Q_EMIT chapterTapped(int(_model->start()) + index.row()); });
    connect(_list, &QListView::activated, this,
            [this](const QModelIndex& index) { Q_EMIT chapterTapped(int(_model->start()) + index.row()); });
    connect(close, &QAbstractButton::clicked, this, &ChapterListView::closeRequested);
    // The delegate looks its colours up while painting, so a repaint is enough to follow the
    // theme.
    connect(&Theme::instance(), &Theme::changed, _list->viewport(), qOverload<>(&QWidget::update));
}

void ChapterListView::setTitle(const QString& title) { _title->setText(title); }

void ChapterListView::centreCurrent() {
    const auto row = _model->currentRow();
    if (!row) return;
    // Setting the current index lets the arrow keys start from this chapter. It may scroll on its
    // own, just far enough to show the row, so the centring comes after it.
    _list->setCurrentIndex(_model->index(*row));
    _list->scrollTo(_model->index(*row), QAbstractItemView::PositionAtCenter);
}

void ChapterListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show centres; later ones keep the user's scroll position.
    if (_centred) return;
    _centred = true;
    // After the first layout, when the list knows its height.
    QTimer::singleShot(0, this, &ChapterListView::centreCurrent);
}

// ---- ChapterSheet ----

ChapterSheet::ChapterSheet(QWidget* host, std::shared_ptr<const SearchItem> item)
    : SidePanel(host, Edge::Bottom, int(host->window()->height() * 0.7)),
      _view(new ChapterListView(std::move(item), this)) {
    content()->setContentsMargins(0, Theme::unit, 0, 0);
    content()->addWidget(_view);
    connect(_view, &ChapterListView::closeRequested, this, &SidePanel::closePanel);
    setFocusProxy(_view);  // opened, the list takes the keys
}

void ChapterSheet::closeWith(QVariant result) {
    // The result is stored before closing because the handler of SidePanel::closed reads it.
    _result = std::move(result);
    closePanel();
}

namespace Utils {

Task<std::optional<QVariant>> showChapterBottomSheet(QWidget* host, std::shared_ptr<const SearchItem> item,
                                                     std::function<void(ChapterSheet& sheet, int index)> onTap) {
    auto* sheet = new ChapterSheet(host, std::move(item));
    Completion<std::optional<QVariant>> done;
    QObject::connect(sheet->chapters(), &ChapterListView::chapterTapped, sheet, [sheet, onTap](int index) {
        if (onTap) onTap(*sheet, index);
    });
    QObject::connect(sheet, &SidePanel::closed, sheet, [sheet, done]() mutable {
        // The result is taken while the sheet still exists. Deletion is deferred because this runs
        // inside a signal of the sheet itself.
        done.complete(sheet->result());
        sheet->deleteLater();
    });
    // A window that goes while the sheet is open still lets the opener resume.
    QObject::connect(sheet, &QObject::destroyed, [done]() mutable { done.complete(std::nullopt); });
    // Opened only once the handlers are connected, so that no tap or close goes unheard.
    sheet->openPanel();
    co_return co_await done;
}

}  // namespace Utils
