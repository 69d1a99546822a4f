// Small Material controls: switches, chips and cards.
#pragma once
#include <QAbstractButton>
#include "widget/pressable.h"

class QPainter;
class QVariantAnimation;

// How a switch is drawn; position runs from 0 (off) to 1 (on) while the thumb slides.
struct SwitchState {
    bool on = false;
    qreal position = 0;
    bool hovered = false;
    bool pressed = false;
    bool enabled = true;
};
// Draws a switch of the 52 by 32 shape into `rect`; lists draw the switches of their rows with it.
void paintSwitch(QPainter* painter, const QRectF& rect, const SwitchState& state);

// An on/off switch; its thumb slides between the ends.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QVariantAnimation* _slide;
    bool _hovered = false;
};

// A filter or choice chip: a small rounded button that can be selected.
class Chip : public QAbstractButton {
    Q_OBJECT
public:
    explicit Chip(const QString& text, QWidget* parent = nullptr, bool checkable = true);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _hovered = false;
};

// A rounded surface that holds content; clickable cards show hover and press layers.
class Card : public Pressable {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr, bool clickable = false);

Q_SIGNALS:
    void contextMenuRequested(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
