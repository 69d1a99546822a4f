/*
 * Keeps one colour scheme number and hands it out in two ways, as the answer to Read and as a
 * signal on each change.
 */
#include "support/desktop_settings.h"

#include "support/session_bus.h"

namespace {
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
}  // namespace

DesktopSettings::DesktopSettings(uint scheme) : _scheme(scheme) {
    // The change signal carries a variant, which the bus relays only as a known type.
    qRegisterMetaType<QDBusVariant>();
}

bool DesktopSettings::offerOn(SessionBus& bus) {
    return bus.offer(QStringLiteral("org.freedesktop.portal.Desktop"),
                     QStringLiteral("/org/freedesktop/portal/desktop"), this);
}

void DesktopSettings::change(uint scheme) {
    // Stored before the signal goes out, so a Read made in response already gets the new value.
    _scheme = scheme;
    Q_EMIT SettingChanged(appearance, colorScheme, QDBusVariant(scheme));
}

QDBusVariant DesktopSettings::Read(const QString& group, const QString& key) {
    // Any other setting gets an empty string in a single variant, not a D-Bus error.
    if (group != appearance || key != colorScheme) return QDBusVariant(QString());
    return QDBusVariant(QVariant::fromValue(QDBusVariant(_scheme)));
}
