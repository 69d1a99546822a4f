// The freedesktop appearance setting "color-scheme", over the session bus: 1 prefers dark, 2 prefers
// light, 0 states nothing. Where no settings service answers, the platform theme's palette decides.
#include "platform/color_scheme.h"

#include "platform/session_bus_linux.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <functional>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");

// Read answers a variant in a variant, later versions of the service a plain one.
std::optional<bool> schemeOf(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint code = value.toUInt(&ok);
    if (!ok || (code != 1 && code != 2)) return std::nullopt;
    return code == 1;
}

// One connection to the bus of the moment it was made: the setting read once, then its change signal.
class SettingsListener : public QObject {
    Q_OBJECT
public:
    SettingsListener(std::function<void(std::optional<bool>)> heard, QObject* parent)
        : QObject(parent),
          _name(QStringLiteral("korvi-color-scheme-%1").arg(quintptr(this))),
          _heard(std::move(heard)) {
        // The change signal carries a variant: a slot that takes one is matched only once its type is known.
        qRegisterMetaType<QDBusVariant>();
        QDBusConnection bus = SessionBusConnection::connect(_name);
        if (!bus.isConnected()) return;
        bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        // A settings service that starts later is read as it comes.
        auto* watcher = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &SettingsListener::read);
        read();
    }
    ~SettingsListener() override { QDBusConnection::disconnectFromBus(_name); }

private Q_SLOTS:
    void read() {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
        call << appearance << key;
        // Asked without waiting: the answer comes within the start, and a bus without the service answers at
        // once with an error, which leaves the platform's palette to decide.
        auto* answer = new QDBusPendingCallWatcher(QDBusConnection(_name).asyncCall(call, 2000), this);
        const int changesBefore = _changes;
        connect(answer, &QDBusPendingCallWatcher::finished, this,
                [this, changesBefore](QDBusPendingCallWatcher* answered) {
                    answered->deleteLater();
                    const QDBusPendingReply<QDBusVariant> reply = *answered;
                    // A change heard while the read was on its way is newer than the answer.
                    if (!reply.isError() && _changes == changesBefore) _heard(schemeOf(reply.argumentAt(0)));
                });
    }

    void settingChanged(const QString& group, const QString& name, const QDBusVariant& value) {
        if (group != appearance || name != key) return;
        ++_changes;
        _heard(schemeOf(value.variant()));
    }

private:
    QString _name;
    std::function<void(std::optional<bool>)> _heard;
    int _changes = 0;  // change signals heard so far
};

}  // namespace

void ColorScheme::watch() {
    if (!_platform && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        _platform = QGuiApplication::palette();
    delete _listener;
    setStated(std::nullopt);
    _listener = new SettingsListener([this](std::optional<bool> dark) { setStated(dark); }, this);
}

#include "color_scheme_linux.moc"
