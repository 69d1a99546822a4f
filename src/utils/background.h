// Runs a piece of work on the thread pool and resumes the awaiting coroutine on the event loop.
#pragma once
#include "utils/task.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace detail {

template <class Result>
struct BackgroundState {
    std::function<void()> work;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> value;
    std::exception_ptr error;
};

template <class Result>
struct BackgroundAwaiter {
    std::shared_ptr<BackgroundState<Result>> state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QThreadPool::globalInstance()->start([state = state, handle] {
            state->work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const {
        if (state->error) std::rethrow_exception(state->error);
    }
};

}  // namespace detail

// Calls fn(begin, end) on up to `threads` threads for consecutive slices of [0, count) and
// returns when all are done; the first exception thrown is raised again here.
void parallelSlices(std::size_t count, const std::function<void(std::size_t, std::size_t)>& fn, unsigned threads = 0);

// Lets go of a large value on another thread, so that freeing it delays nobody.
template <class T>
void releaseLater(T value) {
    QThreadPool::globalInstance()->start([held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); });
}

// The work must own everything it touches: it runs while the event loop goes on.
template <class Work>
auto inBackground(Work work) -> Task<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    auto state = std::make_shared<detail::BackgroundState<Result>>();
    state->work = [work = std::move(work), raw = state.get()]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                raw->value = true;
            } else {
                raw->value.emplace(work());
            }
        } catch (...) {
            raw->error = std::current_exception();
        }
    };
    co_await detail::BackgroundAwaiter<Result>{state};
    if constexpr (!std::is_void_v<Result>) co_return std::move(*state->value);
}
