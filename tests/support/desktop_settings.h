// The desktop's settings service as the program sees it on a session bus of the test's own, holding the
// appearance setting "color-scheme": 0 no preference, 1 dark, 2 light.
#pragma once
#include <QDBusVariant>
#include <QObject>

class SessionBus;

class DesktopSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit DesktopSettings(uint scheme);

    // Offers the service on that bus.
    bool offerOn(SessionBus& bus);
    // Changes the setting as the desktop does, with its change signal.
    void change(uint scheme);

public Q_SLOTS:
    // Answers a variant in a variant, as the service's Read does.
    QDBusVariant Read(const QString& group, const QString& key);

Q_SIGNALS:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    uint _scheme;
};
