#include "platform/wake_lock.h"

#include "platform/wake_lock_system.h"

namespace {
int holds = 0;
}

WakeLock::WakeLock() {
    if (holds++ == 0) WakeLockSystem::keepDisplayOn(true);
}

WakeLock::~WakeLock() {
    if (--holds == 0) WakeLockSystem::keepDisplayOn(false);
}

bool WakeLock::held() { return holds > 0; }
