// The desktop's light or dark preference, read from the system and followed while the program runs.
#pragma once
#include <QObject>
#include <QPalette>
#include <optional>

class ColorScheme : public QObject {
    Q_OBJECT
public:
    static ColorScheme& instance();

    // Reads the desktop of this moment and follows its changes from now on. The first call also keeps the
    // platform theme's palette, as it stands before the program installs its own, for desktops that state
    // no preference.
    void watch();

    // Whether the desktop prefers dark windows.
    bool prefersDark() const;

Q_SIGNALS:
    void changed();

private:
    ColorScheme() = default;
    // The system's stated preference: dark, light, or none.
    void setStated(std::optional<bool> dark);

    std::optional<bool> _stated;
    std::optional<QPalette> _platform;
    QObject* _listener = nullptr;  // the system's side, which hears the changes
};
