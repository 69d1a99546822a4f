// Buttons of the Material set: pill buttons in four variants and round icon buttons.
#pragma once
#include "widget/theme.h"

#include <QAbstractButton>
#include <QPushButton>

// OnAppBar: a text button on the app bar's dark ground, in the light primary colour.
enum class ButtonVariant { Filled, Tonal, Outlined, Text, Danger, OnAppBar };

// A pill button; the style draws it by its variant.
QPushButton* makeButton(const QString& text, ButtonVariant variant = ButtonVariant::Filled, QWidget* parent = nullptr);
void setButtonVariant(QAbstractButton* button, ButtonVariant variant);

// A 40-pixel round button holding one icon, with hover, press and focus layers.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const QString& iconName, const QString& toolTip, QWidget* parent = nullptr,
               ColorRole role = ColorRole::OnSurfaceVariant);

    void setIconName(const QString& name);
    // The glyph's size in pixels, 24 unless set; a larger glyph wants a larger button.
    void setGlyphSize(int pixels);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _name;
    ColorRole _role;
    int _glyphSize = 24;
    bool _hovered = false;
};
