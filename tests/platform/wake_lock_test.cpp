#include "platform/wake_lock.h"

#include "support/session_bus.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <QObject>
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
        ASSERT_TRUE(_bus.started()) << "dbus-daemon is part of the test tools";
        // The wake lock connects on first use, to the bus of that moment.
        ASSERT_TRUE(_bus.offer(QStringLiteral("org.freedesktop.ScreenSaver"),
                               QStringLiteral("/org/freedesktop/ScreenSaver"), &saver));
    }

    ScreenSaver saver;

private:
    SessionBus _bus;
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
