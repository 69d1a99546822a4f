// The wait dialog over slow operations: shown only when they take longer than its start delay.
#pragma once
#include "utils/task.h"

class QWidget;

namespace Utils {

// Registers a wait dialog for `context`, then opens it over the context's window once the start
// delay has passed, unless it was dismissed meanwhile. A context has at most one: a second request
// completes at once. Completes when the dialog closes, or at once when it never opens. `unFocus`
// takes the keyboard focus away first. Callers do not wait: they start it, work, and dismiss it.
Task<> showWaitDialog(QWidget* context, bool unFocus = true);

// Forgets the wait dialog requested last and closes it if it is open; nothing else is closed.
// With none registered nothing happens.
void dismissWaitDialog();

}  // namespace Utils

namespace WaitDialog {

inline constexpr int startDelayMs = 220;

// How many wait dialogs are requested or open.
int registered();

// Replaces the start delay while it lives, so that tests need not wait for it.
class DelayOverride {
public:
    explicit DelayOverride(int milliseconds);
    ~DelayOverride();
    DelayOverride(const DelayOverride&) = delete;
    DelayOverride& operator=(const DelayOverride&) = delete;

private:
    int _previous;
};

}  // namespace WaitDialog
