// The bound of one rule operation (a search, a detail, a chapter list, a content, a discover page): its
// whole time, and a stop that its caller may ask for. Past either, the caller's wait fails at once, and
// the operation's remaining steps fail as they come, so that it ends soon after on its own.
#pragma once
#include "utils/completion.h"
#include "utils/task.h"

#include <QString>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class OperationControl {
public:
    bool stopped() const { return _stopped; }
    // Fails the operation's waiter with `reason`; later calls change nothing.
    void stop(std::exception_ptr reason) {
        if (_stopped) return;
        _stopped = true;
        if (auto abort = std::exchange(_abort, nullptr)) abort(std::move(reason));
    }
    // The caller gave up (a search stopped or replaced): the waiter ends quietly.
    void cancel() { stop(std::make_exception_ptr(Cancelled{})); }

    // How long any rule operation may take from its start; tests lower it.
    static std::chrono::milliseconds bound();
    static void setBound(std::optional<std::chrono::milliseconds> bound);  // none: the default again
    static QString overrunText();

    // Runs `work` detached and awaits it until it ends, the bound passes, or stop() is called.
    template <class T>
    static Task<T> run(Task<T> work, std::shared_ptr<OperationControl> control) {
        Completion<T> outcome;
        control->_abort = [outcome](std::exception_ptr reason) mutable { outcome.fail(std::move(reason)); };
        if (control->_stopped) outcome.fail(std::make_exception_ptr(Cancelled{}));
        launch(forward(std::move(work), outcome));
        QTimer timer;
        timer.setSingleShot(true);
        // Queued: the waiter resumes, and this frame with the timer goes, outside the timer's own signal.
        QObject::connect(
            &timer, &QTimer::timeout, QCoreApplication::instance(),
            [weak = std::weak_ptr<OperationControl>(control)] {
                if (auto alive = weak.lock())
                    alive->stop(
                        std::make_exception_ptr(std::runtime_error(OperationControl::overrunText().toStdString())));
            },
            Qt::QueuedConnection);
        timer.start(bound());
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            result.emplace(co_await outcome);
        } catch (...) {
            failure = std::current_exception();
        }
        control->_abort = nullptr;
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*result);
    }

private:
    template <class T>
    static Task<> forward(Task<T> work, Completion<T> outcome) {
        try {
            outcome.complete(co_await std::move(work));
        } catch (...) {
            outcome.fail(std::current_exception());
        }
    }

    bool _stopped = false;
    std::function<void(std::exception_ptr)> _abort;
};
