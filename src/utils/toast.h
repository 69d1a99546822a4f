// Short messages over the current screen. Lower layers emit; the shell shows them.
#pragma once
#include <QObject>
#include <QString>
#include <optional>

struct ToastOptions {
    std::optional<int> durationMs;  // none: the overlay's own display time
    int bottomOffset = 30;          // raised above the window's bottom edge, logical pixels
};

class ToastBus : public QObject {
    Q_OBJECT
public:
    static ToastBus& instance();

Q_SIGNALS:
    void toastRequested(const QString& message, const ToastOptions& options);
};

namespace Utils {
// Returns at once; a null message shows nothing.
void toast(const QString& message, const ToastOptions& options = {});
}  // namespace Utils
