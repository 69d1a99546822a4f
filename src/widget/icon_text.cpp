/*
 * Draws an icon with an optional text beside or below it, or the icon alone in the middle of the
 * widget. Icon size, font and colours are worked out on demand from the optional settings, falling
 * back to defaults or the palette. Both the size hints and paintEvent use these same helpers, so a
 * change to one of them moves layout and drawing together.
 */
#include "widget/icon_text.h"

#include "widget/icons.h"

#include <QPainter>

IconText::IconText(IconGlyph icon, QString text, Direction direction, QWidget* parent)
    : QWidget(parent), _icon(std::move(icon)), _text(std::move(text)), _direction(direction) {
    // The height stays at the hint, while the width may shrink towards the icon alone.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void IconText::setText(const QString& text) {
    _text = text;
    // Needed besides the repaint, since a new text changes the size hint and the parent layout
    // must ask for it again.
    updateGeometry();
    update();
}

void IconText::setIcon(IconGlyph icon) {
    _icon = std::move(icon);
    updateGeometry();
    update();
}

void IconText::setIconSize(std::optional<int> size) {
    _iconSize = size;
    updateGeometry();
    update();
}

void IconText::setPadding(std::optional<QMargins> padding) {
    _padding = padding;
    updateGeometry();
    update();
}

void IconText::setTextStyle(std::optional<TextStyle> style, std::optional<ColorRole> role) {
    _style = style;
    _role = role;
    updateGeometry();
    update();
}

// The first match wins: the icon's own size, the ambient size when there is no text, the size from
// setIconSize, then the text style. That size from setIconSize thus counts only beside a text. A
// style of 14 pixels gives an icon of 15.
int IconText::iconPixelSize() const {
    if (_icon.size) return *_icon.size;
    if (_text.isEmpty()) return ambientIconSize;
    if (_iconSize) return *_iconSize;
    if (_style) return Theme::font(*_style).pixelSize() + 1;
    return 16;
}

QColor IconText::iconColor() const {
    if (_icon.role) return Theme::color(*_icon.role);
    // The text's role colours the icon only while there is a text; an icon alone takes the
    // palette's colour, which a parent can set.
    if (!_text.isEmpty() && _role) return Theme::color(*_role);
    return palette().color(QPalette::WindowText);
}

QFont IconText::textFont() const { return Theme::font(_style.value_or(TextStyle::Body)); }

QColor IconText::textColor() const { return _role ? Theme::color(*_role) : palette().color(QPalette::WindowText); }

// Padding surrounds the icon only, not the text: a 16 pixel icon with 4 on each side takes 24 by
// 24.
QSize IconText::iconBox() const {
    const int size = iconPixelSize();
    const QMargins padding = _padding.value_or(QMargins());
    return {size + padding.left() + padding.right(), size + padding.top() + padding.bottom()};
}

QSize IconText::sizeHint() const {
    const QSize icon = iconBox();
    if (_text.isEmpty()) return icon;
    const QFontMetrics metrics(textFont());
    const int textWidth = metrics.horizontalAdvance(_text);
    if (_direction == Direction::Vertical) return {std::max(icon.width(), textWidth), icon.height() + metrics.height()};
    // With a unit of 8, a box 24 wide and a text 60 wide need 24 + 4 + 60 = 88. paintEvent starts
    // the text after the same gap.
    return {icon.width() + Theme::unit / 2 + textWidth, std::max(icon.height(), metrics.height())};
}

QSize IconText::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // Down to the icon's box the text gives way by eliding; the height is not reduced.
    return {std::min(hint.width(), iconBox().width()), hint.height()};
}

void IconText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QMargins padding = _padding.value_or(QMargins());
    const QSize box = iconBox();
    const int size = iconPixelSize();
    const auto drawIcon = [&](QPoint topLeft) {
        painter.setFont(Icons::font(Icons::Shape::Filled, size));
        painter.setPen(iconColor());
        const QRect glyph(topLeft + QPoint(padding.left(), padding.top()), QSize(size, size));
        painter.drawText(glyph, Qt::AlignCenter, _icon.name);  // the font maps names to glyphs
    };
    if (_text.isEmpty()) {
        drawIcon(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2));
        return;
    }
    const QFont font = textFont();
    const QFontMetrics metrics(font);
    if (_direction == Direction::Vertical) {
        drawIcon(QPoint((width() - box.width()) / 2, 0));
        // drawIcon has left the icon font and colour on the painter, so both are set again for the
        // text.
        painter.setFont(font);
        painter.setPen(textColor());
        const QRect line(0, box.height(), width(), metrics.height());
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(_text, Qt::ElideRight, width()));
        return;
    }
    drawIcon(QPoint(0, (height() - box.height()) / 2));
    painter.setFont(font);
    painter.setPen(textColor());
    const int left = box.width() + Theme::unit / 2;
    // A widget narrower than the icon and gap leaves the text a width of zero, not a negative one.
    const QRect line(left, 0, std::max(0, width() - left), height());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(_text, Qt::ElideRight, line.width()));
}
