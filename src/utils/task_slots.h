// A limit on how many tasks run at once: the others wait their turn, first come first served.
#pragma once
#include "utils/completion.h"

#include <deque>
#include <memory>

class TaskSlots {
    struct State {
        int free = 0;
        std::deque<Completion<bool>> waiting;
    };

public:
    explicit TaskSlots(int count) : _state(std::make_shared<State>()) { _state->free = count; }

    // Held while a task runs; letting go of it hands the slot to the next in line.
    class Permit {
    public:
        explicit Permit(std::shared_ptr<State> state) : _state(std::move(state)) {}
        Permit(Permit&&) noexcept = default;
        Permit& operator=(Permit&&) noexcept = default;
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        ~Permit() {
            if (_state) TaskSlots::release(std::move(_state));
        }

    private:
        std::shared_ptr<State> _state;
    };

    Task<Permit> acquire() const {
        const std::shared_ptr<State> state = _state;
        if (state->free > 0) {
            --state->free;
            co_return Permit(state);
        }
        const Completion<bool> turn;
        state->waiting.push_back(turn);
        co_await turn;  // the slot was handed over, not given back
        co_return Permit(state);
    }

    int freeSlots() const { return _state->free; }

private:
    static void release(std::shared_ptr<State> state) {
        if (state->waiting.empty()) {
            ++state->free;
            return;
        }
        Completion<bool> next = std::move(state->waiting.front());
        state->waiting.pop_front();
        // Resumed from the event loop, not from inside the destructor of the previous holder.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next]() mutable { next.complete(true); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> _state;
};
