// A surface that can be pressed: hover and press states, a click on release inside it, and
// Enter or Space from the keyboard. Cards and list rows build on it.
#pragma once
#include <QFrame>

class Pressable : public QFrame {
    Q_OBJECT
public:
    explicit Pressable(QWidget* parent = nullptr, bool clickable = true);

    bool isClickable() const { return _clickable; }
    bool isHovered() const { return _hovered; }
    bool isPressed() const { return _pressed; }

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool _clickable;
    bool _hovered = false;
    bool _pressed = false;
};
