#include "utils/colors.h"

#include <QRandomGenerator>
#include <cmath>

namespace Utils {

namespace {

double linear(std::uint32_t channel) {
    const double c = double(channel & 0xffu) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double luminance(Argb colour) {
    return 0.2126 * linear(colour >> 16) + 0.7152 * linear(colour >> 8) + 0.0722 * linear(colour);
}

Argb invertColor(Argb colour) {
    const Argb alpha = colour & 0xff000000u;
    return luminance(colour) > 0.5 ? alpha : alpha | 0x00ffffffu;
}

Argb getRandomColor() {
    QRandomGenerator* random = QRandomGenerator::global();
    // Warm colours that are never nearly black, which would vanish on the dark theme's surfaces.
    const Argb red = 96u + random->bounded(255u - 96u);
    const Argb green = random->bounded(200u);
    const Argb blue = random->bounded(100u);
    return 0xff000000u | red << 16 | green << 8 | blue;
}

double lightness(Argb colour) { return luminance(colour) * 255.0; }

}  // namespace Utils
