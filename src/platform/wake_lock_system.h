// The system's side of the wake lock: asked when the first hold comes and the last one goes.
#pragma once

namespace WakeLockSystem {
void keepDisplayOn(bool on);
}
