/*
 * Exercises the coroutine helpers: whileAlive ties an awaited task to a QObject and turns its
 * outcome into Cancelled once that object is gone, and launch runs a task nobody awaits, passing
 * failures to the TaskErrors handler. Tasks start at once and pause at a timer, which gives a test
 * the moment to delete the owner before runTask drives the rest.
 */
#include "utils/task.h"

#include "support/run_task.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QTimer>

namespace {

// A controller whose operation waits on a timer; the test destroys it mid-wait.
class Controller : public QObject {
public:
    bool busy = false;
    bool reachedEnd = false;
    void setBusy(bool value) { busy = value; }

    Task<int> slowValue(int ms) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(ms);
        co_await timer;
        co_return 42;
    }

    Task<> operation() {
        // Lives in the coroutine frame, which outlasts a controller deleted mid-wait. Its
        // destructor then runs while Cancelled unwinds the frame, when the controller no longer
        // exists.
        const Busy busyMark(this);
        const int value = co_await whileAlive(this, slowValue(20));
        reachedEnd = value == 42;  // never runs once the controller is gone
    }
};

}  // namespace

TEST(Task, WhileAliveCancelsWhenTheOwnerDiesMidWait) {
    auto* controller = new Controller;
    bool cancelled = false;
    // The pointers are parameters because those are copied into the coroutine frame, whereas
    // captures would stay in the closure object.
    auto outer = [](Controller* c, bool* flag) -> Task<> {
        try {
            co_await c->operation();
        } catch (const Cancelled&) {
            *flag = true;
        }
    };
    auto task = outer(controller, &cancelled);
    // The task has already run up to its timer, without any turn of the event loop.
    EXPECT_TRUE(controller->busy);
    delete controller;  // the Busy guard must not touch it afterwards
    runTask(std::move(task));
    EXPECT_TRUE(cancelled);
}

// A wait that fails after its owner died: the owner's error handler must not run on the dead object.
TEST(Task, AFailureAfterTheOwnerDiedIsACancellation) {
    auto* owner = new QObject;
    const auto failing = []() -> Task<int> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(10);
        co_await timer;
        throw std::runtime_error("网络错误");
    };
    auto waiting = [](QObject* o, Task<int> inner) -> Task<QString> {
        try {
            co_await whileAlive(o, std::move(inner));
        } catch (const Cancelled&) {
            co_return QStringLiteral("cancelled");
        } catch (const std::exception& error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    };
    auto task = waiting(owner, failing());
    // The timer is still running, so the error is thrown after the owner's death and must surface
    // as a cancellation.
    delete owner;
    EXPECT_EQ(runTask(std::move(task)), QStringLiteral("cancelled"));

    QObject living;
    EXPECT_EQ(runTask(waiting(&living, failing())), QStringLiteral("网络错误")) << "a living owner sees the failure";
}

TEST(Task, WhileAliveDeliversWhenTheOwnerLives) {
    Controller controller;
    runTask(controller.operation());
    EXPECT_TRUE(controller.reachedEnd);
    EXPECT_FALSE(controller.busy);
}

TEST(Task, LaunchReportsFailuresAndIgnoresCancellation) {
    QStringList reported;
    TaskErrors::setHandler([&](const QString& text) { reported << text; });
    launch([]() -> Task<> {
        throw std::runtime_error("网络错误");
        // Not reached, but its presence is what makes the lambda a coroutine.
        co_return;
    }());
    launch([]() -> Task<> {
        throw Cancelled{};
        co_return;
    }());
    // Neither task suspends, so both are finished by now. The handler refers to the local list and
    // has to go before that does.
    TaskErrors::setHandler(nullptr);
    EXPECT_EQ(reported, QStringList{QStringLiteral("网络错误")});
}
