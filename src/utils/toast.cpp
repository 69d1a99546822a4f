/*
 * Passes each non-null message on as a signal of one shared bus object.
 */
#include "utils/toast.h"

ToastBus& ToastBus::instance() {
    static ToastBus bus;
    return bus;
}

namespace Utils {
void toast(const QString& message, const ToastOptions& options) {
    if (message.isNull()) return;
    Q_EMIT ToastBus::instance().toastRequested(message, options);
}
}  // namespace Utils
