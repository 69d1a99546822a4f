// Short messages over the current screen. Lower layers emit; the shell shows them.
#pragma once
#include <QObject>
#include <QString>
#include <optional>

enum class ToastAlign { BottomCenter, Center };

struct ToastOptions {
    std::optional<int> durationMs;  // none: the overlay's own display time
    ToastAlign align = ToastAlign::BottomCenter;
    // Logical pixels: above zero a margin at the window's top, else a margin of its size at the bottom.
    // The toast is aligned within what remains.
    int offset = -30;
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
