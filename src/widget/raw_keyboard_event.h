// The keys that the readers answer to, read from Qt's key code: the same on every system.
#pragma once
#include <optional>

class QKeyEvent;

enum class RawKeyboardKey {
    top,
    bottom,
    left,
    right,
    center,
    enter,
    space,
    esc,
    menu,
    inc,
    dec,
    playNext,
    playBack,
    playOrPause
};

// The key of a key-down event, or none for a key without a name here. Modifiers play no part, so both
// plus keys (main row and keypad) give inc and both minus keys give dec.
std::optional<RawKeyboardKey> getRawKey(const QKeyEvent& event);
