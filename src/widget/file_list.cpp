/*
 * Shows a list of files as custom-painted rows and turns clicks into either a row action or a
 * menu. The delegate measures and paints each row, while a filter on the viewport remembers where
 * the mouse was last pressed. When the list reports a click, that point is compared with the same
 * rectangle the delegate used to draw the menu button, so what is seen and what reacts stay in
 * step.
 */
#include "widget/file_list.h"

#include "widget/icons.h"
#include "widget/row_list.h"
#include "widget/theme.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int iconSize = 32;

// The trailing menu button of a row.
QRect menuRect(const QRect& row) {
    // With a unit of 8 and a row covering columns 0 to 399, the button covers 351 to 390. It is as
    // high as the row, so a press above or below the glyph counts too.
    return QRect(row.right() - 6 * Theme::unit, row.top(), 5 * Theme::unit, row.height());
}

// A row of the shared file form: the icon, the first line of the text as the title, the other lines as the
// subtitle, and the menu button; every line elides.
class FileRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Each line break adds one subtitle line: "a\nb\nc" counts 2. With a title 20 high,
        // subtitles 16 high and a unit of 8, the text needs 52, more than the icon's 32, and the
        // row becomes 68. The fonts must match those in paint(), or lines would run out of the
        // row.
        const auto lines = index.data().toString().count(u'\n');
        const int height = QFontMetrics(Theme::font(TextStyle::Title)).height() +
                           int(lines) * QFontMetrics(Theme::font(TextStyle::BodySmall)).height();
        return {option.rect.width(), std::max(height, iconSize) + 2 * Theme::unit};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The painter is shared with the other rows, so its font and pen are put back at the end.
        // The base paint is not called, so a selected row looks like any other.
        painter->save();
        const QRect row = option.rect;
        if (option.state & QStyle::State_MouseOver) {
            QColor film = Theme::color(ColorRole::OnSurface);
            film.setAlphaF(0.06f);
            painter->fillRect(row, film);
        }
        const int unit = Theme::unit;
        index.data(Qt::DecorationRole)
            .value<QIcon>()
            .paint(painter,
                   QRect(row.left() + 2 * unit, row.top() + (row.height() - iconSize) / 2, iconSize, iconSize));
        const QRect menu = menuRect(row);
        painter->setFont(Icons::font(Icons::Shape::Filled, 24));
        painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
        painter->drawText(menu, Qt::AlignCenter, QStringLiteral("more_vert"));

        const QStringList lines = index.data().toString().split(u'\n');
        const int left = row.left() + 4 * unit + iconSize;
        // Clamped at zero, because in a very narrow list the menu button can start left of the
        // text.
        const int width = std::max(0, menu.left() - unit - left);
        int top = row.top() + unit;
        const auto line = [&](const QString& text, TextStyle style, ColorRole role) {
            const QFont font = Theme::font(style);
            const QFontMetrics metrics(font);
            painter->setFont(font);
            painter->setPen(Theme::color(role));
            painter->drawText(QRect(left, top, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(text, Qt::ElideRight, width));
            // Moves on by the height of the line just drawn, so title and subtitles stack without
            // knowing each other's fonts.
            top += metrics.height();
        };
        line(lines.value(0), TextStyle::Title, ColorRole::OnSurface);
        for (qsizetype i = 1; i < lines.size(); ++i) line(lines[i], TextStyle::BodySmall, ColorRole::OnSurfaceVariant);
        painter->restore();
    }
};

// Where the last press in a list landed, so that a click knows whether it hit the menu button.
class PressWatcher : public QObject {
public:
    // The viewport is the parent and so deletes the watcher. The filter sits there because the
    // viewport, not the list, receives the mouse events.
    explicit PressWatcher(QWidget* viewport) : QObject(viewport) { viewport->installEventFilter(this); }
    QPoint at;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // False passes the press on, so the list still handles it and can report the click.
        return false;
    }
};

}  // namespace

void setUpFileList(QListView* list, QAbstractItemModel* model, std::function<void(int, const QPoint&)> openMenu,
                   std::function<void(int)> onClick) {
    makeRowList(list, model, new FileRowDelegate(list));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QListView::customContextMenuRequested, list, [list, openMenu](const QPoint& at) {
        // A right click below the last row finds no index and opens nothing.
        const QModelIndex index = list->indexAt(at);
        if (index.isValid()) openMenu(index.row(), list->viewport()->mapToGlobal(at));
    });
    auto* press = new PressWatcher(list->viewport());
    QObject::connect(list, &QListView::clicked, list, [list, press, openMenu, onClick](const QModelIndex& index) {
        const QRect row = list->visualRect(index);
        // The clicked signal carries only the index, hence the stored press; it and visualRect
        // both use viewport coordinates.
        const bool onMenu = menuRect(row).contains(press->at);
        // `onClick` may be empty, but `openMenu` is called unchecked and must be given.
        if (onClick && !onMenu) return onClick(index.row());
        openMenu(index.row(), list->viewport()->mapToGlobal(onMenu ? menuRect(row).bottomLeft() : row.bottomLeft()));
    });
}
