// The wall clock, replaceable in tests so that no test waits for time to pass.
#pragma once
#include <cstdint>
#include <functional>

namespace Clock {

std::int64_t nowMs();  // milliseconds since the Unix epoch
std::int64_t nowUs();  // microseconds since the Unix epoch

// Replaces the clock until the returned guard is destroyed; the function gives microseconds.
class Override {
public:
    explicit Override(std::function<std::int64_t()> microseconds);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;
};

}  // namespace Clock
