/*
 * Maps Qt key codes to the smaller set of reader keys in a single switch, folding codes of like
 * meaning into one value.
 */
#include "widget/raw_keyboard_event.h"

#include <QKeyEvent>

std::optional<RawKeyboardKey> getRawKey(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Up: return RawKeyboardKey::top;
        case Qt::Key_Down: return RawKeyboardKey::bottom;
        case Qt::Key_Left: return RawKeyboardKey::left;
        case Qt::Key_Right: return RawKeyboardKey::right;
        case Qt::Key_Select: return RawKeyboardKey::center;
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
        case Qt::Key_Return:
        case Qt::Key_Enter: return RawKeyboardKey::enter;
        case Qt::Key_Space: return RawKeyboardKey::space;
        case Qt::Key_Escape: return RawKeyboardKey::esc;
        case Qt::Key_Menu: return RawKeyboardKey::menu;
        case Qt::Key_Plus:
        case Qt::Key_Equal: return RawKeyboardKey::inc;  // the key that bears "=" and "+"
        // On a US layout Shift turns the minus key into Key_Underscore, so dec works with Shift
        // held or not.
        case Qt::Key_Minus:
        case Qt::Key_Underscore: return RawKeyboardKey::dec;
        case Qt::Key_MediaNext: return RawKeyboardKey::playNext;
        case Qt::Key_MediaPrevious:
        case Qt::Key_AudioRewind: return RawKeyboardKey::playBack;
        // Play, pause and toggle become one value, so the caller must know by itself whether
        // playback is running.
        case Qt::Key_MediaPlay:
        case Qt::Key_MediaPause:
        case Qt::Key_MediaTogglePlayPause: return RawKeyboardKey::playOrPause;
        default: return std::nullopt;
    }
}
