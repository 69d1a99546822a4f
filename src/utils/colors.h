// Colour helpers over plain 0xAARRGGBB values: luminance, a readable letter colour, random badge colours.
#pragma once
#include <cstdint>

namespace Utils {

using Argb = std::uint32_t;

// Relative luminance as WCAG 2.0 defines it for sRGB, from 0 to 1; the opacity plays no part.
double luminance(Argb colour);
// Black on light colours (luminance above 0.5), white on the others, with the given colour's opacity.
Argb invertColor(Argb colour);
// Opaque and warm, never nearly black: red from 96 to 254, green from 0 to 199, blue from 0 to 99.
Argb getRandomColor();
// The luminance times 255.
double lightness(Argb colour);

}  // namespace Utils
