#include "utils/clock.h"

#include <chrono>

namespace {
std::function<std::int64_t()>& source() {
    static std::function<std::int64_t()> replaced;
    return replaced;
}
}  // namespace

namespace Clock {

std::int64_t nowUs() {
    if (source()) return source()();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t nowMs() { return nowUs() / 1000; }

Override::Override(std::function<std::int64_t()> microseconds) { source() = std::move(microseconds); }
Override::~Override() { source() = nullptr; }

}  // namespace Clock
