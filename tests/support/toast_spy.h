// Collects the toasts shown while it lives.
#pragma once
#include "utils/toast.h"

#include <QStringList>

class ToastSpy {
public:
    ToastSpy() {
        _connection = QObject::connect(&ToastBus::instance(), &ToastBus::toastRequested,
                                       [this](const QString& message, const ToastOptions&) { messages << message; });
    }
    // The lambda holds `this` and the connection has no receiver object to end it, so it must be
    // cut here: a later toast would otherwise append to a destroyed list.
    ~ToastSpy() { QObject::disconnect(_connection); }
    ToastSpy(const ToastSpy&) = delete;
    ToastSpy& operator=(const ToastSpy&) = delete;

    QStringList messages;

private:
    QMetaObject::Connection _connection;
};
