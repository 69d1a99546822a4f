/*
 * Paints a switch, a chip and a card in the theme's colours, with shared rules for hover, press
 * and keyboard focus. Each widget keeps only its interaction state and looks its colours up while
 * painting, so a theme change needs just a repaint. The drawing of the switch lives in
 * paintSwitch, which takes its whole state as an argument and so works without a Switch widget.
 */
#include "widget/controls.h"

#include "widget/icons.h"
#include "widget/theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
// Replaces the colour's alpha rather than scaling it.
QColor faded(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}
}  // namespace

// ---- Switch ----

Switch::Switch(QWidget* parent) : QAbstractButton(parent), _slide(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The qualified name makes plain that this class's own size is used, as a virtual call in a
    // constructor would not reach a subclass.
    setFixedSize(Switch::sizeHint());
    _slide->setDuration(150);
    _slide->setStartValue(0.0);
    _slide->setEndValue(1.0);
    connect(_slide, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Toggled in mid-slide, the thumb turns round from where it is: the direction flips, and
    // start() does nothing to an animation already running. A hidden switch jumps straight to its
    // end position.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        _slide->setDirection(on ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        if (isVisible())
            _slide->start();
        else
            _slide->setCurrentTime(on ? _slide->duration() : 0);
        update();
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Switch::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Switch::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool on = isChecked();
    // At rest the position comes from the checked state, not from the animation, so a switch that
    // has never been animated is drawn correctly too.
    const qreal t = _slide->state() == QAbstractAnimation::Running ? _slide->currentValue().toReal() : (on ? 1.0 : 0.0);
    paintSwitch(&painter, QRectF(rect()),
                {.on = on,
                 .position = t,
                 .hovered = _hovered || showsFocus(this),
                 .pressed = isDown(),
                 .enabled = isEnabled()});
}

// Draws the track, then the halo, then the thumb, so that the halo lies under the thumb.
// `position` runs from 0 at the left to 1 at the right and moves only the thumb; the colours
// follow `on` at once.
void paintSwitch(QPainter* painter, const QRectF& rect, const SwitchState& state) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool on = state.on;
    const QRectF track = rect.adjusted(1, 1, -1, -1);
    QColor trackFill = on ? Theme::color(ColorRole::Primary) : Theme::color(ColorRole::SurfaceVariant);
    QColor outline = on ? trackFill : Theme::color(ColorRole::Outline);
    QColor thumb = on ? Theme::color(ColorRole::OnPrimary) : Theme::color(ColorRole::Outline);
    if (!state.enabled) {
        // Disabled and off, the track has no fill at all, only its outline.
        trackFill = faded(Theme::color(ColorRole::OnSurface), on ? 0.12 : 0.0);
        outline = faded(Theme::color(ColorRole::OnSurface), 0.12);
        thumb = faded(Theme::color(ColorRole::OnSurface), 0.38);
    }
    painter->setPen(QPen(outline, 2));
    painter->setBrush(trackFill);
    // The further inset of 1 keeps the outline, 2 wide and centred on the edge, within the track.
    painter->drawRoundedRect(track.adjusted(1, 1, -1, -1), track.height() / 2, track.height() / 2);
    // A pressed switch shows the large thumb even while off.
    const qreal radius = (on || state.pressed) ? 12 : 8;
    const qreal left = track.left() + 16;
    const qreal right = track.right() - 16;
    // For a rect 52 wide from 0, the track runs from 1 to 51 and the thumb's centre from 17 to 35;
    // at position 0.5 it sits at 26.
    const QPointF centre(left + (right - left) * state.position, track.center().y());
    if (state.hovered && state.enabled) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(faded(on ? Theme::color(ColorRole::Primary) : Theme::color(ColorRole::OnSurface), 0.08));
        painter->drawEllipse(centre, 20, 20);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(thumb);
    painter->drawEllipse(centre, radius, radius);
    painter->restore();
}

// ---- Chip ----

Chip::Chip(const QString& text, QWidget* parent, bool checkable) : QAbstractButton(parent) {
    setText(text);
    setCheckable(checkable);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(TextStyle::Label));
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // The check mark takes room: the layout is told whenever it comes or goes.
    connect(this, &QAbstractButton::toggled, this, &QWidget::updateGeometry);
}

QSize Chip::sizeHint() const {
    // Must match the room paintEvent gives the mark. A text 40 wide asks for 40 + 32 = 72
    // unchecked, and for 18 + Theme::unit more when checked.
    const int check = isChecked() ? 18 + Theme::unit : 0;
    return {fontMetrics().horizontalAdvance(text()) + 2 * 16 + check, 32};
}

void Chip::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Chip::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // Half a pixel of inset puts the outline, 1 wide, on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = on ? Theme::color(ColorRole::SecondaryContainer) : Qt::transparent;
    const QColor content =
        on ? Theme::color(ColorRole::OnSecondaryContainer) : Theme::color(ColorRole::OnSurfaceVariant);
    // Press outranks hover, and keyboard focus looks the same as hover.
    const qreal layer = isDown() ? 0.12 : (_hovered || showsFocus(this)) ? 0.08 : 0;
    // An unchecked chip has no fill to blend into, so the layer is the content colour itself, made
    // nearly transparent.
    if (layer > 0) fill = fill.alpha() ? Theme::overlay(fill, content, layer) : faded(content, layer);
    painter.setPen(on ? Qt::NoPen : QPen(Theme::color(ColorRole::Outline), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 8, 8);
    QRect textRect = rect().adjusted(16, 0, -16, 0);
    if (on) {
        painter.setFont(Icons::font(Icons::Shape::Filled, 18));
        painter.setPen(content);
        // The mark is the word "check" set in the icon font, which is why the chip's own font is
        // set again before the label.
        painter.drawText(QRect(textRect.left() - 6, 0, 18, height()), Qt::AlignCenter, QStringLiteral("check"));
        // The mark starts 6 left of the usual margin, from 10 to 28, and the label follows one
        // Theme::unit after it.
        textRect.setLeft(textRect.left() + 18 + Theme::unit - 6);
    }
    painter.setFont(font());
    painter.setPen(isEnabled() ? content : faded(content, 0.38));
    painter.drawText(textRect, Qt::AlignCenter, text());
}

// ---- Card ----

Card::Card(QWidget* parent, bool clickable) : Pressable(parent, clickable) {
    setAutoFillBackground(false);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Emitted for cards that are not clickable too, in screen coordinates, as a popup menu expects
// them.
void Card::contextMenuEvent(QContextMenuEvent* event) { Q_EMIT contextMenuRequested(event->globalPos()); }

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::color(ColorRole::SurfaceContainer);
    // A card that cannot be clicked gives no hover or press feedback.
    if (isClickable()) {
        const qreal layer = isPressed() ? 0.12 : (isHovered() || showsFocus(this)) ? 0.06 : 0;
        if (layer > 0) fill = Theme::overlay(fill, Theme::color(ColorRole::OnSurface), layer);
    }
    painter.setPen(QPen(Theme::color(ColorRole::OutlineVariant), 0.6));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
