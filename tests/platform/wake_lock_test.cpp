#include "platform/wake_lock.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <memory>

namespace {

// The desktop's screen saver as the wake lock sees it, on a bus of the test's own.
class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    int inhibits = 0;
    QList<uint> released;

public Q_SLOTS:
    uint Inhibit(const QString&, const QString&) { return uint(++inhibits) + 40; }
    void UnInhibit(uint cookie) { released.append(cookie); }
};

class WakeLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        _daemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(_daemon.waitForStarted()) << "dbus-daemon is part of the test tools";
        ASSERT_TRUE(waitUntil([this] { return _daemon.canReadLine(); }));
        const QString address = QString::fromUtf8(_daemon.readLine()).trimmed();
        // The wake lock connects on first use, to the bus of that moment.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("screen-saver"));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                       QDBusConnection::ExportAllSlots));
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver"));
        _daemon.kill();
        _daemon.waitForFinished();
    }

    ScreenSaver saver;

private:
    QProcess _daemon;
};

TEST_F(WakeLockTest, TheScreenSaverIsHeldFromTheFirstHoldUntilTheLastGoes) {
    auto reader = std::make_unique<WakeLock>();
    auto check = std::make_unique<WakeLock>();
    ASSERT_TRUE(waitUntil([this] { return saver.inhibits == 1; }));
    reader.reset();
    EXPECT_TRUE(WakeLock::held());
    check.reset();
    EXPECT_FALSE(WakeLock::held());
    ASSERT_TRUE(waitUntil([this] { return saver.released.size() == 1; }));
    EXPECT_EQ(saver.released.front(), 41u);

    // A hold that goes before the screen saver answered still gives its cookie back.
    {
        WakeLock brief;
    }
    ASSERT_TRUE(waitUntil([this] { return saver.released.size() == 2; }));
    EXPECT_EQ(saver.inhibits, 2);
    EXPECT_EQ(saver.released.back(), 42u);
}

}  // namespace

#include "wake_lock_test.moc"
