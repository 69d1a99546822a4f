/*
 * Turns mouse and key events into hover and press flags and a clicked signal. A left press arms
 * _pressed, and the release emits clicked only if it was armed and lies inside.
 */
#include "widget/pressable.h"

#include <QKeyEvent>
#include <QMouseEvent>

Pressable::Pressable(QWidget* parent, bool clickable) : QFrame(parent), _clickable(clickable) {
    if (!clickable) return;
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it, but a mouse click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
}

void Pressable::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QFrame::enterEvent(event);
}

void Pressable::leaveEvent(QEvent* event) {
    _hovered = false;
    // Disarms the press: a release that follows a leave emits nothing.
    _pressed = false;
    update();
    QFrame::leaveEvent(event);
}

void Pressable::mousePressEvent(QMouseEvent* event) {
    if (_clickable && event->button() == Qt::LeftButton) {
        _pressed = true;
        update();
    }
    QFrame::mousePressEvent(event);
}

void Pressable::mouseReleaseEvent(QMouseEvent* event) {
    const bool was = _pressed;
    _pressed = false;
    update();
    if (was && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void Pressable::keyPressEvent(QKeyEvent* event) {
    if (_clickable &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Q_EMIT clicked();
        // Not passed to the base class, so the key stays accepted and no parent acts on it too.
        return;
    }
    QFrame::keyPressEvent(event);
}
