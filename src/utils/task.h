// Coroutine helpers: every wait of a controller is tied to the controller's life.
#pragma once
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

template <class T = void>
using Task = QCoro::Task<T>;

// Thrown into a coroutine whose owner died while it waited. It is no
// std::exception, so that error handlers meant for failures never catch it.
struct Cancelled {};

// Awaits `task`, then throws Cancelled unless `owner` still lives; a failure of the task
// becomes Cancelled too when the owner died meanwhile, so that no error handler of the
// owner runs on a dead object. The task is taken by value and kept in this frame, so it
// outlives every suspension.
template <class T>
Task<T> whileAlive(const QObject* owner, Task<T> task) {
    const QPointer<const QObject> guard(owner);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard) throw Cancelled{};
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard) throw Cancelled{};
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

namespace TaskErrors {
// Receives every failure of a launched task; the shell shows it as a toast.
// Without a handler the failure is written to the debug output.
void setHandler(std::function<void(const QString&)> handler);
void report(std::exception_ptr error);
// A failure's text for the user; the detail of a JSON parse error goes to the debug log.
QString describe(std::exception_ptr error);
QString describe(const std::exception& error);
// Lets a higher folder give its own failures their user text (a request failure reads by its kind); the
// describer answers nothing for the failures it does not know.
void setDescriber(std::function<std::optional<QString>(const std::exception&)> describer);
}  // namespace TaskErrors

namespace detail {
Task<> runLaunched(Task<> task);
}

// Starts a task from an event handler. Failures are reported, never swallowed;
// a Cancelled task ends quietly.
inline void launch(Task<> task) { detail::runLaunched(std::move(task)); }

// A task whose result nobody needs, for `launch`; its failure still reaches the caller.
template <class T>
Task<> discardResult(Task<T> task) {
    co_await std::move(task);
}

// Marks a controller busy for the scope of an operation and clears the mark
// on every way out, unless the controller has died meanwhile.
template <class Controller>
class Busy {
public:
    explicit Busy(Controller* controller) : _controller(controller) { controller->setBusy(true); }
    ~Busy() {
        if (_controller) _controller->setBusy(false);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    QPointer<Controller> _controller;
};
