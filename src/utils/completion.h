// A value that arrives later, once, awaited by one coroutine; completed from the event loop.
#pragma once
#include "utils/task.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

template <class T>
class Completion {
    struct State;

public:
    Completion() : _state(std::make_shared<State>()) {}

    bool isDone() const { return _state->value.has_value() || _state->error; }
    // Later completions are ignored: the first one wins.
    void complete(T value) {
        if (isDone()) return;
        _state->value.emplace(std::move(value));
        resume();
    }
    void fail(std::exception_ptr error) {
        if (isDone()) return;
        _state->error = std::move(error);
        resume();
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value() || state->error; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
        T await_resume() {
            if (state->error) std::rethrow_exception(state->error);
            return std::move(*state->value);
        }
    };
    Awaiter operator co_await() const { return Awaiter{_state}; }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    void resume() {
        if (auto waiter = std::exchange(_state->waiter, {})) waiter.resume();
    }
    std::shared_ptr<State> _state;
};
