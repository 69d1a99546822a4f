/*
 * Keeps one list of wait dialog requests and opens a spinner for a request that outlives the start
 * delay. showWaitDialog adds an entry, sleeps, then looks it up again by serial, because
 * dismissWaitDialog may have removed it meanwhile. The list has no lock and the code handles
 * widgets, so calls belong on the GUI thread.
 */
#include "widget/wait_dialog.h"

#include "widget/dialog.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <qcoro/qcorotimer.h>
#include <QApplication>
#include <QVBoxLayout>
#include <chrono>
#include <vector>

namespace {

// One request: open once `dialog` is set. Requests are kept in the order they came.
struct Entry {
    const QWidget* context;
    quint64 serial;
    QPointer<Dialog> dialog;
};

std::vector<Entry>& registry() {
    static std::vector<Entry> entries;
    return entries;
}

int& startDelay() {
    static int delay = WaitDialog::startDelayMs;
    return delay;
}

// Returns end() once the request is gone. An iterator must not be kept across a co_await, since
// the vector may change there.
std::vector<Entry>::iterator bySerial(quint64 serial) {
    auto& entries = registry();
    return std::find_if(entries.begin(), entries.end(), [serial](const Entry& e) { return e.serial == serial; });
}

Dialog* makeDialog(QWidget* context) {
    auto* dialog = new Dialog(context, QString());
    const int padding = 2 * Theme::unit;
    dialog->layout()->setContentsMargins(padding, padding, padding, padding);
    dialog->body()->addWidget(new Spinner(dialog, 40), 0, Qt::AlignCenter);
    dialog->setPlacement([](const QRect& window, const QWidget& self) {
        const QSize size = self.sizeHint().expandedTo(QSize(96, 96));
        return QRect(window.center() - QPoint(size.width() / 2, size.height() / 2), size);
    });
    return dialog;
}

}  // namespace

namespace Utils {

Task<> showWaitDialog(QWidget* context, bool unFocus) {
    auto& entries = registry();
    if (std::any_of(entries.begin(), entries.end(), [context](const Entry& e) { return e.context == context; }))
        co_return;
    if (unFocus)
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    static quint64 serials = 0;
    // The context cannot identify a request: dismissed and asked for again within the delay, it
    // would let the old coroutine take the new entry.
    const quint64 serial = ++serials;
    entries.push_back({context, serial, {}});
    // Entry::context is a raw pointer, only compared; the guard tells whether the widget died
    // during the sleep.
    const QPointer<QWidget> guard(context);

    co_await QCoro::sleepFor(std::chrono::milliseconds(startDelay()));
    auto entry = bySerial(serial);
    if (entry == registry().end()) co_return;  // dismissed during the delay
    if (!guard) {
        registry().erase(entry);
        co_return;
    }
    Dialog* dialog = makeDialog(guard);
    // Set before exec, so that dismissWaitDialog can reach the open dialog.
    entry->dialog = dialog;
    co_await dialog->exec();
    // However it closed, by a dismissal or a click beside it, its request is gone.
    if (auto done = bySerial(serial); done != registry().end()) registry().erase(done);
}

void dismissWaitDialog() {
    auto& entries = registry();
    if (entries.empty()) return;
    // Copied first, because pop_back destroys the entry.
    const QPointer<Dialog> dialog = entries.back().dialog;
    entries.pop_back();
    if (dialog) dialog->done(Dialog::dismissed);
}

}  // namespace Utils

namespace WaitDialog {

int registered() { return int(registry().size()); }

DelayOverride::DelayOverride(int milliseconds) : _previous(startDelay()) { startDelay() = milliseconds; }
DelayOverride::~DelayOverride() { startDelay() = _previous; }

}  // namespace WaitDialog
