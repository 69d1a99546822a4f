/*
 * Draws a row or column of destinations and turns mouse and keyboard input into
 * `destinationClicked`. The base class holds the list and does the input and painting; the rail
 * and the bar supply the rectangles for items, pills and labels, which painting and hit testing
 * share. Three indices are kept apart: the selected item, the one under the mouse and the one the
 * keyboard is on. A click or key press reports a destination without selecting it; the selection
 * moves through `setCurrentIndex`.
 */
#include "widget/navigation.h"

#include "widget/icons.h"
#include "widget/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

NavigationBase::NavigationBase(std::vector<Destination> destinations, QWidget* parent)
    : QWidget(parent), _destinations(std::move(destinations)) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    // Tab brings the focus here, a mouse click does not.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// The first destination with this label counts; an unknown label gives a null rectangle.
QRect NavigationBase::destinationRect(const QString& label) const {
    for (size_t i = 0; i < _destinations.size(); ++i)
        if (_destinations[i].label == label) return itemRect(int(i));
    return {};
}

// Emits nothing, so a handler of `destinationClicked` can call it without a loop. An index that no
// destination has, such as -1, shows none as selected.
void NavigationBase::setCurrentIndex(int index) {
    if (index == _current) return;
    _current = index;
    update();
}

// Gives -1 where no item lies, as in the 8 pixels between two items of the rail.
int NavigationBase::indexAt(const QPoint& point) const {
    for (int i = 0; i < int(_destinations.size()); ++i)
        if (itemRect(i).contains(point)) return i;
    return -1;
}

void NavigationBase::mouseMoveEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    // Most moves stay within one item, and those cause no repaint.
    if (index != _hovered) {
        _hovered = index;
        update();
    }
}

// No move event arrives once the mouse is outside, so the highlight has to be cleared here.
void NavigationBase::leaveEvent(QEvent*) {
    _hovered = -1;
    update();
}

void NavigationBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = indexAt(event->position().toPoint());
    if (index >= 0) Q_EMIT destinationClicked(index);
}

void NavigationBase::keyPressEvent(QKeyEvent* event) {
    const int count = int(_destinations.size());
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            // The count is added first because the remainder of a negative number is negative in
            // C++: with four items, going back from 0 gives (0 + 4 - 1) % 4 = 3.
            _focused = (_focused + count - 1) % count;
            update();
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            _focused = (_focused + 1) % count;
            update();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: Q_EMIT destinationClicked(_focused); return;
        // Other keys go to QWidget, which leaves them for the parent to handle.
        default: QWidget::keyPressEvent(event);
    }
}

// Paints in layers, later ones on top: selection pill, translucent film, focus ring, icon, label.
// The film and the ring leave `_current` visible, so an item can be selected, hovered and focused
// at once.
void NavigationBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Theme::color(ColorRole::SurfaceContainer));
    painter.setPen(Theme::color(ColorRole::OutlineVariant));
    for (int i = 0; i < int(_destinations.size()); ++i) {
        const Destination& destination = _destinations[size_t(i)];
        const QRect item = itemRect(i);
        const QRect pill = pillRect(item);
        const bool selected = i == _current;
        // The selected destination takes the app bar's colour (the primary in dark mode), as the shell's look asks.
        const QColor accent =
            Theme::instance().isDark() ? Theme::color(ColorRole::Primary) : Theme::color(ColorRole::AppBar);
        if (selected) {
            QColor fill = Theme::color(ColorRole::SecondaryContainer);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        }
        if (i == _hovered || (showsFocus(this) && i == _focused)) {
            QColor film = Theme::color(ColorRole::OnSurface);
            film.setAlphaF(0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(film);
            painter.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        }
        if (showsFocus(this) && i == _focused) {  // the keyboard's place, plainly: a ring around the pill
            painter.setPen(QPen(Theme::color(ColorRole::Primary), 2));
            painter.setBrush(Qt::NoBrush);
            // Three pixels outside the pill on all sides: a pill of 56 by 32 gets a ring of 62 by
            // 38 with a radius of 19.
            const QRectF ring = QRectF(pill).adjusted(-3, -3, 3, 3);
            painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
        }
        // The font has to match the text drawn next, which is an icon name and would mean nothing
        // in a normal font.
        painter.setFont(Icons::font(selected ? Icons::Shape::Filled : Icons::Shape::Outlined, 24));
        painter.setPen(selected ? accent : Theme::color(ColorRole::OnSurfaceVariant));
        painter.drawText(pill, Qt::AlignCenter, selected ? destination.selectedIcon : destination.icon);
        if (showsLabel(i)) {
            QFont font = Theme::font(TextStyle::LabelSmall);
            font.setWeight(selected ? QFont::Bold : QFont::Medium);
            painter.setFont(font);
            painter.setPen(selected ? accent : Theme::color(ColorRole::OnSurfaceVariant));
            painter.drawText(labelRect(item, pill), Qt::AlignHCenter | Qt::AlignTop, destination.label);
        }
    }
}

// Items are 64 high and start every 72 pixels, below a margin of two units.
QRect NavigationRail::itemRect(int index) const { return {0, Theme::unit * 2 + index * 72, width(), 64}; }

// QRect's centre is a whole pixel rounded down, hence the 1: in a width of 80 it is 39, and the
// pill starts at 12 with 12 left over on either side.
QRect NavigationRail::pillRect(const QRect& item) const { return {item.center().x() - 28 + 1, item.top() + 4, 56, 32}; }

// QRect's bottom is the last row inside: with the pill at 4 to 35 the label takes 39 to 56, within
// the item's 64.
QRect NavigationRail::labelRect(const QRect& item, const QRect& pill) const {
    return {item.left(), pill.bottom() + 4, item.width(), 18};
}

// The width is shared out in whole pixels: 400 for three items gives 133 each, and the pixel left
// at the right belongs to none. The lower bound of 1 avoids dividing by zero for an empty list.
QRect NavigationBar::itemRect(int index) const {
    const int count = int(_destinations.size());
    const int itemWidth = width() / std::max(1, count);
    return {index * itemWidth, 0, itemWidth, height()};
}

QRect NavigationBar::pillRect(const QRect& item) const { return {item.center().x() - 32 + 1, item.top() + 6, 64, 32}; }

// The pill ends at row 37, so the label takes rows 40 to 55; a bar lower than 56 pixels would cut
// it off.
QRect NavigationBar::labelRect(const QRect& item, const QRect& pill) const {
    return {item.left(), pill.bottom() + 3, item.width(), 16};
}
