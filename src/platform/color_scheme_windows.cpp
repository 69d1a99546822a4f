// Windows keeps the apps' light or dark choice in the user's registry; the system announces a change
// with a theme change that Qt hands to every window.
#include "platform/color_scheme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSettings>
#include <functional>

namespace {

std::optional<bool> readRegistry() {
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!light.isValid()) return std::nullopt;
    return light.toInt() == 0;
}

class ThemeChangeListener : public QObject {
public:
    ThemeChangeListener(std::function<void()> heard, QObject* parent) : QObject(parent), _heard(std::move(heard)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ThemeChange) _heard();
        return false;
    }

private:
    std::function<void()> _heard;
};

}  // namespace

void ColorScheme::watch() {
    if (!_platform && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        _platform = QGuiApplication::palette();
    delete _listener;
    _listener = new ThemeChangeListener([this] { setStated(readRegistry()); }, this);
    setStated(readRegistry());
}
