// The desktop's screen saver, over the session bus: Inhibit gives a cookie that UnInhibit returns.
#include "platform/wake_lock_system.h"

#include "platform/session_bus_linux.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <optional>

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");

// A connection of its own, made on first use, so that the bus is the one of that moment.
QDBusConnection bus() {
    static const QDBusConnection connection = SessionBusConnection::connect(QStringLiteral("korvi-wake-lock"));
    return connection;
}

struct State {
    bool wanted = false;
    bool asking = false;
    std::optional<uint> cookie;
};
State state;

void release() {
    if (!state.cookie) return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("UnInhibit"));
    call << *state.cookie;
    state.cookie.reset();
    bus().asyncCall(call);
}

void ask() {
    if (state.asking || state.cookie || !bus().isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Inhibit"));
    call << QStringLiteral("Korvi") << QStringLiteral("保持屏幕常亮");
    state.asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        state.asking = false;
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) return;  // no screen saver to ask: nothing to keep
        state.cookie = reply.value();
        // The last hold went while the answer was on its way.
        if (!state.wanted) release();
    });
}

}  // namespace

namespace WakeLockSystem {

void keepDisplayOn(bool on) {
    state.wanted = on;
    if (on)
        ask();
    else
        release();
}

}  // namespace WakeLockSystem
