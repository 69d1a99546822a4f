// The system's execution state: the display is required while the flag stands.
#include "platform/wake_lock_system.h"

#include <windows.h>

namespace WakeLockSystem {

void keepDisplayOn(bool on) {
    SetThreadExecutionState(on ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

}  // namespace WakeLockSystem
