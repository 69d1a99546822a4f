// Keeps the display awake while a reader, a download or a long check needs it.
#pragma once

// One hold of the screen: the system is asked to keep the display on from the first hold that
// lives until the last one goes. Where the system offers no such service, a hold does nothing.
class WakeLock {
public:
    WakeLock();
    ~WakeLock();
    WakeLock(const WakeLock&) = delete;
    WakeLock& operator=(const WakeLock&) = delete;

    // Whether any hold lives.
    static bool held();
};
