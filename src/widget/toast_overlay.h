// Shows the toasts of Utils::toast over the whole window, several at once.
#pragma once
#include "utils/toast.h"

#include <QWidget>

class ToastOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultDurationMs = 2300;

    // Covers `window` and follows its size; lets every mouse event through.
    explicit ToastOverlay(QWidget* window);

    void show(const QString& message, const ToastOptions& options);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutToasts();
    QList<QWidget*> _toasts;
};
