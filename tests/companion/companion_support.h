// Loads the companion library once for the whole test program.
#pragma once
#include "companion/rust_lib.h"
#include "support/run_task.h"

inline void ensureCompanion() {
    if (!RustLib::instance().isInitialised()) runTask(RustLib::instance().init());
}
