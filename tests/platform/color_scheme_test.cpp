#include "platform/color_scheme.h"

#include "support/desktop_settings.h"
#include "support/session_bus.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

class ColorSchemeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.started()) << "dbus-daemon is part of the test tools"; }
    SessionBus bus;
};

TEST_F(ColorSchemeTest, TheDesktopsPreferenceIsReadAndFollowed) {
    DesktopSettings settings(1);
    ASSERT_TRUE(settings.offerOn(bus));
    ColorScheme& scheme = ColorScheme::instance();
    scheme.watch();
    ASSERT_TRUE(waitUntil([&] { return scheme.prefersDark(); })) << "the desktop's answer is taken";

    QSignalSpy changes(&scheme, &ColorScheme::changed);
    settings.change(2);
    ASSERT_TRUE(waitUntil([&] { return !scheme.prefersDark(); }));
    EXPECT_EQ(changes.size(), 1);
    settings.change(1);
    ASSERT_TRUE(waitUntil([&] { return scheme.prefersDark(); }));
    // "No preference" hands the choice to the platform's palette, which is none here: light.
    settings.change(0);
    ASSERT_TRUE(waitUntil([&] { return !scheme.prefersDark(); }));
    EXPECT_EQ(changes.size(), 3);
}

TEST_F(ColorSchemeTest, ADesktopWithoutTheServiceIsLightUntilTheServiceSpeaks) {
    ColorScheme& scheme = ColorScheme::instance();
    scheme.watch();
    settleEvents();
    EXPECT_FALSE(scheme.prefersDark());
    // A settings service that starts later is read as it comes, and followed from then on.
    DesktopSettings settings(1);
    ASSERT_TRUE(settings.offerOn(bus));
    ASSERT_TRUE(waitUntil([&] { return scheme.prefersDark(); }));
    settings.change(2);
    EXPECT_TRUE(waitUntil([&] { return !scheme.prefersDark(); }));
}

TEST_F(ColorSchemeTest, ARestartedSettingsServiceIsStillFollowed) {
    auto settings = std::make_unique<DesktopSettings>(1);
    ASSERT_TRUE(settings->offerOn(bus));
    ColorScheme& scheme = ColorScheme::instance();
    scheme.watch();
    ASSERT_TRUE(waitUntil([&] { return scheme.prefersDark(); }));
    settings->change(2);
    ASSERT_TRUE(waitUntil([&] { return !scheme.prefersDark(); }));
    // The service stops and comes back with another setting: its answer to the read counts.
    bus.withdraw(QStringLiteral("org.freedesktop.portal.Desktop"));
    settings = std::make_unique<DesktopSettings>(1);
    ASSERT_TRUE(settings->offerOn(bus));
    ASSERT_TRUE(waitUntil([&] { return scheme.prefersDark(); })) << "the answer after a change was dropped";
    settings->change(2);
    EXPECT_TRUE(waitUntil([&] { return !scheme.prefersDark(); }));
}

}  // namespace
