// A connection of its own to the desktop's session bus of this moment.
#pragma once
#include <QDBusConnection>
#include <QString>

namespace SessionBusConnection {

// Connects under `name` to the bus that DBUS_SESSION_BUS_ADDRESS names now; the bus library would keep the
// first address it read for the life of the process.
inline QDBusConnection connect(const QString& name) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                             : QDBusConnection::connectToBus(address, name);
}

}  // namespace SessionBusConnection
