// Runs a task to its end on the test's event loop and hands back its result or its exception.
#pragma once
#include <qcoro/qcorotask.h>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace detail {
template <class T>
QCoro::Task<> collect(QCoro::Task<T> task, std::optional<T>* out, std::exception_ptr* error, QEventLoop* loop,
                      bool* done) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
}  // namespace detail

struct Unit {};

// Fails the test (throws) after `timeoutMs` without an answer: a hang is a fault.
template <class T>
auto runTask(QCoro::Task<T> task, int timeoutMs = 20000) {
    using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;
    std::optional<Stored> result;
    std::exception_ptr error;
    QEventLoop loop;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto wrapper = [](QCoro::Task<> inner) -> QCoro::Task<Unit> {
            co_await std::move(inner);
            co_return Unit{};
        };
        detail::collect<Unit>(wrapper(std::move(task)), &result, &error, &loop, &done);
    } else {
        detail::collect<T>(std::move(task), &result, &error, &loop, &done);
    }
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) throw std::runtime_error("task did not finish in time");
    if (error) std::rethrow_exception(error);
    if constexpr (std::is_void_v<T>)
        return;
    else
        return std::move(*result);
}
