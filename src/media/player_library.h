// The player module, loaded on first use: the table of its calls.
#pragma once
#include "modules/player/player_interface.h"

namespace PlayerLibrary {

// Loads the module once; throws with the reason when it cannot be loaded.
const KorviPlayerApi& api();

}  // namespace PlayerLibrary
