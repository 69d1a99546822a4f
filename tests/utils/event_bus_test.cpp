/*
 * Checks that the shared bus picks listeners by the C++ type of the event, holds delivery back
 * until the event loop runs, and serves only those registered when the event was fired. Each test
 * fires first and then calls settle(), which runs the queued calls. Both tests share the bus from
 * eventBus(), so every listener is tied to a QObject owned by its test.
 */
#include "utils/event_bus.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace {
struct OtherEvent {
    int value = 0;
};

void settle() { QCoreApplication::processEvents(); }
}  // namespace

TEST(EventBus, DeliversLaterToTheListenersOfThatTypeOnly) {
    QObject context;
    QStringList magnets;
    std::vector<int> others;
    eventBus().listen<MagnetUpdateEvent>(&context, [&](const MagnetUpdateEvent& event) { magnets << event.url; });
    eventBus().listen<OtherEvent>(&context, [&](const OtherEvent& event) { others.push_back(event.value); });

    eventBus().fire(MagnetUpdateEvent{QStringLiteral("magnet:?xt=urn:btih:1")});
    eventBus().fire(OtherEvent{7});
    EXPECT_TRUE(magnets.isEmpty()) << "delivery waits until the publisher has returned";
    settle();
    EXPECT_EQ(magnets, QStringList{QStringLiteral("magnet:?xt=urn:btih:1")});
    EXPECT_EQ(others, std::vector<int>{7});
}

TEST(EventBus, LateListenersAndDeadOnesHearNothing) {
    auto* early = new QObject;
    QObject late;
    int earlyHeard = 0, lateHeard = 0;
    eventBus().listen<OtherEvent>(early, [&](const OtherEvent&) { ++earlyHeard; });
    eventBus().fire(OtherEvent{1});
    // Registered after event 1 was fired but before it is delivered, so lateHeard stays 0 until
    // event 2.
    eventBus().listen<OtherEvent>(&late, [&](const OtherEvent&) { ++lateHeard; });
    delete early;  // between publishing and delivery
    settle();
    EXPECT_EQ(earlyHeard, 0);
    EXPECT_EQ(lateHeard, 0);
    eventBus().fire(OtherEvent{2});
    settle();
    EXPECT_EQ(lateHeard, 1);
}
