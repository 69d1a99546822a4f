/*
 * Holds the light and dark colour tables and the text sizes, and pushes the chosen scheme into the
 * application's font, style and palette. `apply` ties the theme to the application once; after
 * that a new mode, or a desktop change while the mode is System, goes through `refresh`, which
 * settles `_dark`, rebuilds the palette and emits `changed`. The static colour lookups read the
 * same `_dark`, so they agree with the palette. A separate event filter notes how each widget got
 * its focus.
 */
#include "widget/theme.h"

#include "platform/color_scheme.h"
#include "widget/style.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPalette>
#include <QWidget>
#include <array>

namespace {

struct Scheme {
    // Indexed by the role's numeric value, so Scrim has to stay the last role and both tables have
    // to follow the enum's order. A table with too few entries still compiles and leaves its last
    // roles fully transparent.
    std::array<QRgb, size_t(ColorRole::Scrim) + 1> colors;
};

constexpr QRgb black = 0xFF000000;
constexpr QRgb white = 0xFFFFFFFF;

// In ColorRole order.
constexpr Scheme light{{
    0xFF5056A9, white,      0xFFE0E0FF, 0xFF050765, 0xFF5C5D72, white,      0xFFE1E0F9, 0xFF191A2C, 0xFF78536B,
    white,      0xFFFFD8EE, 0xFF2E1126, 0xFFBA1A1A, white,      0xFFFFDAD6, 0xFF410002, 0xFFFFFBFF, 0xFF1B1B1F,
    0xFFE4E1EC, 0xFF46464F, 0xFFFFFFFF, 0xFFF1EFF7, 0xFF777680, 0xFFC7C5D0, 0xFF303034, 0xFFF3EFF4, 0xFFBFC2FF,
    0xFFFFFBFF, 0xFF1B1B1F, 0xFFF2F2F7, 0xFF001932, white,      black,
}};

constexpr Scheme dark{{
    0xFFBFC2FF, 0xFF202578, 0xFF383E8F, 0xFFE0E0FF, 0xFFC5C4DD, 0xFF2E2F42, 0xFF444559, 0xFFE1E0F9, 0xFFE8B9D5,
    0xFF46263B, 0xFF5E3C52, 0xFFFFD8EE, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6, 0xFF1B1B1F, 0xFFE5E1E6,
    0xFF46464F, 0xFFC7C5D0, 0xFF242429, 0xFF2E2E34, 0xFF918F9A, 0xFF46464F, 0xFFE5E1E6, 0xFF1B1B1F, 0xFF5056A9,
    black,      0xFFE5E1E6, 0xFF131316, 0xFF1B1B1F, 0xFFE5E1E6, black,
}};

struct TypeSpec {
    qreal size;
    QFont::Weight weight;
};

TypeSpec typeOf(TextStyle style) {
    switch (style) {
        case TextStyle::Display: return {32, QFont::Normal};
        case TextStyle::Headline: return {24, QFont::Normal};
        case TextStyle::TitleLarge: return {20, QFont::Medium};
        case TextStyle::Title: return {17, QFont::Bold};
        case TextStyle::TitleSmall: return {15, QFont::Medium};
        case TextStyle::Body: return {14, QFont::Normal};
        case TextStyle::BodySmall: return {12, QFont::Normal};
        case TextStyle::Label: return {14, QFont::Medium};
        case TextStyle::LabelSmall: return {12, QFont::Medium};
    }
    // Reached only by a value outside the cases above; it gives the same figures as Body.
    return {14, QFont::Normal};
}

}  // namespace

namespace {

// Remembers on each widget whether its focus came from the keyboard.
class FocusTracker : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Written on every focus gain, so a mouse click on a widget earlier reached by Tab
            // turns the mark off again.
            watched->setProperty("keyboardFocus", reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                                      reason == Qt::ShortcutFocusReason);
        }
        // The filter only observes: returning true would keep events from their widgets.
        return false;
    }
};

}  // namespace

// Both tests are needed: the property is not cleared when focus leaves, and a widget that never
// had focus has no such property, which reads as false.
bool showsFocus(const QWidget* widget) { return widget->hasFocus() && widget->property("keyboardFocus").toBool(); }

Theme& Theme::instance() {
    static Theme theme;
    return theme;
}

QColor Theme::color(ColorRole role) {
    const Scheme& scheme = instance()._dark ? dark : light;
    // The table values carry alpha in their top byte, which `fromRgba` keeps and `fromRgb` would
    // ignore.
    return QColor::fromRgba(scheme.colors[size_t(role)]);
}

QFont Theme::font(TextStyle style) {
    // Starting from the application font carries over the families and hinting set in `apply`;
    // only size and weight are replaced.
    QFont font = QApplication::font();
    const TypeSpec spec = typeOf(style);
    font.setPixelSize(int(spec.size));
    font.setWeight(spec.weight);
    return font;
}

// Mixes each channel linearly and keeps the base's alpha; the layer's own alpha plays no part.
// White over black at 0.08 gives 0.08 in each channel, a grey of about 20 out of 255.
QColor Theme::overlay(QColor base, QColor layer, qreal opacity) {
    return QColor::fromRgbF(float(base.redF() * (1 - opacity) + layer.redF() * opacity),
                            float(base.greenF() * (1 - opacity) + layer.greenF() * opacity),
                            float(base.blueF() * (1 - opacity) + layer.blueF() * opacity), base.alphaF());
}

void Theme::setMode(ThemeMode mode) {
    _mode = mode;
    refresh();
}

void Theme::setModeCode(qint64 code) {
    // Any code other than 1 or 2, including 0 and negative ones, means System.
    setMode(code == 1 ? ThemeMode::Light : code == 2 ? ThemeMode::Dark : ThemeMode::System);
}

bool Theme::systemIsDark() const { return ColorScheme::instance().prefersDark(); }

void Theme::apply(QApplication& app) {
    // Stored first because `refresh` sets a palette only once it has an application.
    _app = &app;
    // Before the palette below replaces the platform theme's own.
    ColorScheme::instance().watch();
    // An explicit Light or Dark mode ignores the desktop's changes. Each call of `apply` would add
    // another connection and another focus filter.
    connect(&ColorScheme::instance(), &ColorScheme::changed, this, [this] {
        if (_mode == ThemeMode::System) refresh();
    });
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setFamilies(
        {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")});
    font.setPixelSize(14);
    font.setHintingPreference(QFont::PreferNoHinting);
    app.setFont(font);
    // The application takes ownership of the style.
    app.setStyle(new KorviStyle());
    // Installed on the application, the filter sees the events of every widget; the application is
    // also its parent and deletes it.
    app.installEventFilter(new FocusTracker(&app));
    refresh();
}

void Theme::refresh() {
    const bool wasDark = _dark;
    // The desktop is asked only in System mode, so Light always ends up false here.
    _dark = _mode == ThemeMode::Dark || (_mode == ThemeMode::System && systemIsDark());
    if (_app) {
        QPalette palette;
        const auto set = [&](QPalette::ColorRole role, ColorRole from) { palette.setColor(role, color(from)); };
        set(QPalette::Window, ColorRole::PageBackground);
        set(QPalette::WindowText, ColorRole::OnSurface);
        set(QPalette::Base, ColorRole::SurfaceContainer);
        set(QPalette::AlternateBase, ColorRole::SurfaceContainerHigh);
        set(QPalette::Text, ColorRole::OnSurface);
        set(QPalette::PlaceholderText, ColorRole::OnSurfaceVariant);
        set(QPalette::Button, ColorRole::SurfaceContainer);
        set(QPalette::ButtonText, ColorRole::OnSurface);
        set(QPalette::Highlight, ColorRole::Primary);
        set(QPalette::HighlightedText, ColorRole::OnPrimary);
        set(QPalette::ToolTipBase, ColorRole::InverseSurface);
        set(QPalette::ToolTipText, ColorRole::OnInverseSurface);
        set(QPalette::Link, ColorRole::Primary);
        set(QPalette::Mid, ColorRole::OutlineVariant);
        set(QPalette::Dark, ColorRole::Outline);
        set(QPalette::Light, ColorRole::Surface);
        set(QPalette::BrightText, ColorRole::Error);
        QColor disabled = color(ColorRole::OnSurface);
        disabled.setAlphaF(0.38f);
        // Has to follow the calls above: setting a role without a group fills all groups, Disabled
        // included, and would overwrite these faded colours.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, disabled);
        _app->setPalette(palette);
        // Qt passes the change to the widgets inside windows but not always to the windows themselves, whose
        // own background then stays as it was: each window is told once more.
        QEvent change(QEvent::ApplicationPaletteChange);
        // Windows with a palette of their own are skipped. The event can live on the stack because
        // `sendEvent` delivers it before returning.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!window->testAttribute(Qt::WA_SetPalette)) QCoreApplication::sendEvent(window, &change);
    }
    // Once an application is set, every refresh emits, even if darkness stays the same, as when
    // going from Light to System on a light desktop. Before that, only a real flip does.
    if (wasDark != _dark || _app) Q_EMIT changed();
}
