// Simplified and Traditional Chinese conversion by OpenCC.
#pragma once
#include "companion_interface.h"

namespace Companion {
std::string convertChinese(const std::string& text, ConvType target);
}
