/*
 * Settles dark or light from the system's stated preference first and the kept palette's window
 * lightness second, and signals only when that combined answer flips.
 */
#include "platform/color_scheme.h"

#include <QGuiApplication>

ColorScheme& ColorScheme::instance() {
    static ColorScheme scheme;
    return scheme;
}

bool ColorScheme::prefersDark() const {
    if (_stated) return *_stated;
    return _platform && _platform->color(QPalette::Window).lightness() < 128;
}

void ColorScheme::setStated(std::optional<bool> dark) {
    const bool before = prefersDark();
    _stated = dark;
    if (prefersDark() != before) Q_EMIT changed();
}
