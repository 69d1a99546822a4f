// Korvi's two colour schemes, its type scale and its theme mode; every widget takes its colours from here.
#pragma once
#include <QColor>
#include <QFont>
#include <QObject>

class QApplication;

enum class ColorRole {
    Primary,
    OnPrimary,
    PrimaryContainer,
    OnPrimaryContainer,
    Secondary,
    OnSecondary,
    SecondaryContainer,
    OnSecondaryContainer,
    Tertiary,
    OnTertiary,
    TertiaryContainer,
    OnTertiaryContainer,
    Error,
    OnError,
    ErrorContainer,
    OnErrorContainer,
    Surface,
    OnSurface,
    SurfaceVariant,
    OnSurfaceVariant,
    SurfaceContainer,
    SurfaceContainerHigh,  // raised surfaces: cards, menus, dialogs
    Outline,
    OutlineVariant,
    InverseSurface,
    OnInverseSurface,
    InversePrimary,
    Background,
    OnBackground,
    PageBackground,
    AppBar,
    OnAppBar,
    Scrim,
};

// The type scale; sizes in logical pixels.
enum class TextStyle { Display, Headline, TitleLarge, Title, TitleSmall, Body, BodySmall, Label, LabelSmall };

// Follow the system, light or dark: the codes the settings record stores.
enum class ThemeMode { System = 0, Light = 1, Dark = 2 };

class QWidget;

// Whether a widget should draw its focus layer: it has the focus, and the keyboard gave it.
// A click or a page that opens does not light a focus ring.
bool showsFocus(const QWidget* widget);

class Theme : public QObject {
    Q_OBJECT
public:
    static Theme& instance();

    static QColor color(ColorRole role);
    static QFont font(TextStyle style);
    // A colour laid over another at the given opacity: hover, press and focus layers.
    static QColor overlay(QColor base, QColor layer, qreal opacity);

    // Spacing follows an 8-pixel rhythm.
    static constexpr int unit = 8;

    bool isDark() const { return _dark; }
    ThemeMode mode() const { return _mode; }
    void setMode(ThemeMode mode);
    void setModeCode(qint64 code);  // unknown codes follow the system

    // Installs the palette, the font and the style on the application.
    void apply(QApplication& app);

Q_SIGNALS:
    void changed();

private:
    Theme() = default;
    void refresh();
    bool systemIsDark() const;

    ThemeMode _mode = ThemeMode::System;
    bool _dark = false;
    QApplication* _app = nullptr;
};
