// A session bus of the test's own: a private dbus-daemon whose address the program's next connection takes.
#pragma once
#include "support/wait_until.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QHash>
#include <QProcess>
#include <QString>

class SessionBus {
public:
    SessionBus() : _previous(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
        _daemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!_daemon.waitForStarted() || !waitUntil([this] { return _daemon.canReadLine(); })) return;
        _address = QString::fromUtf8(_daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());
    }
    ~SessionBus() {
        for (const QString& name : _services) QDBusConnection::disconnectFromBus(name);
        _daemon.kill();
        _daemon.waitForFinished();
        if (_previous.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", _previous);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool started() const { return !_address.isEmpty(); }

    // Offers `object` as `service` at `path`, on a connection of its own; its slots and signals are the interface.
    bool offer(const QString& service, const QString& path, QObject* object) {
        // A name of its own in the process: a connection that was closed may linger under its old name.
        static int made = 0;
        const QString name = QStringLiteral("test-service-%1").arg(++made);
        QDBusConnection bus = QDBusConnection::connectToBus(_address, name);
        _services.append(name);
        _offered.insert(service, name);
        return bus.registerService(service) &&
               bus.registerObject(path, object, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    }

    // Gives `service` up, as a desktop service does when it stops.
    void withdraw(const QString& service) {
        QDBusConnection(_offered.value(service)).unregisterService(service);
        _offered.remove(service);
    }

private:
    QProcess _daemon;
    QString _address;
    QByteArray _previous;
    QStringList _services;
    QHash<QString, QString> _offered;  // service → the connection that offers it
};
