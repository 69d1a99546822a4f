/*
 * Provides buttons drawn in two ways: a push button only carries its variant as a property for the
 * style, while IconButton paints itself. The setters and hover events of IconButton change a field
 * and ask for a repaint; paintEvent works out the look from those fields, the button's state and
 * the current theme.
 */
#include "widget/buttons.h"

#include "widget/icons.h"

#include <QPainter>

namespace {
const char* variantName(ButtonVariant variant) {
    switch (variant) {
        case ButtonVariant::Filled: return "filled";
        case ButtonVariant::Tonal: return "tonal";
        case ButtonVariant::Outlined: return "outlined";
        case ButtonVariant::Text: return "text";
        case ButtonVariant::Danger: return "danger";
        case ButtonVariant::OnAppBar: return "appbar";
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new variant has no name here.
    return "filled";
}
}  // namespace

void setButtonVariant(QAbstractButton* button, ButtonVariant variant) {
    button->setProperty("variant", QString::fromLatin1(variantName(variant)));
    // Setting a dynamic property does not repaint a widget by itself.
    button->update();
}

QPushButton* makeButton(const QString& text, ButtonVariant variant, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    setButtonVariant(button, variant);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

IconButton::IconButton(const QString& iconName, const QString& toolTip, QWidget* parent, ColorRole role)
    : QAbstractButton(parent), _name(iconName), _role(role) {
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key only: a click leaves the keyboard focus where it was, in a text
    // field for instance.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(40, 40);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void IconButton::setIconName(const QString& name) {
    _name = name;
    update();
}

void IconButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor content = Theme::color(_role);
    if (!isEnabled()) content.setAlphaF(0.38f);
    // The strongest state wins and layers do not add up: a pressed button under the pointer gets
    // 12 %, not 20 %. A disabled one gets none.
    const qreal layer = !isEnabled() ? 0 : isDown() ? 0.12 : (_hovered || showsFocus(this)) ? 0.08 : 0;
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(ColorRole::SecondaryContainer));
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    if (layer > 0) {
        QColor film = content;
        film.setAlphaF(float(layer));
        painter.setPen(Qt::NoPen);
        painter.setBrush(film);
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    painter.setFont(Icons::font(Icons::Shape::Filled, _glyphSize));
    painter.setPen(content);
    // The icon's name is drawn as text, and the icon font's ligatures turn it into the glyph.
    painter.drawText(rect(), Qt::AlignCenter, _name);
}

void IconButton::setGlyphSize(int pixels) {
    _glyphSize = pixels;
    update();
}
