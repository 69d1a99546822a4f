/*
 * Keeps one process-wide record of proxy and time-outs, and brings every time-out into range
 * before it is stored. Stored seconds are bounded while still plain integers, and setSettings
 * bounds the milliseconds again, so a record built by hand obeys the same limits.
 */
#include "http/http_settings.h"

#include "companion/reqwest_client.h"

namespace {
std::chrono::seconds storedSeconds(std::optional<std::int64_t> seconds) {
    if (!seconds || *seconds <= 0) return HttpSettings::defaultTimeout;
    // The comparison is made in 64-bit seconds, before chrono converts to milliseconds, so a huge
    // stored number cannot overflow.
    return std::chrono::seconds(std::min<std::int64_t>(*seconds, HttpSettings::longestTimeout.count()));
}
}  // namespace

HttpSettings HttpSettings::fromStored(QString proxy, std::optional<std::int64_t> connectSeconds,
                                      std::optional<std::int64_t> receiveSeconds) {
    return {std::move(proxy), storedSeconds(connectSeconds), storedSeconds(receiveSeconds)};
}

std::chrono::milliseconds HttpSettings::effective(std::chrono::milliseconds timeout) {
    if (timeout <= std::chrono::milliseconds::zero()) return defaultTimeout;
    return std::min<std::chrono::milliseconds>(timeout, longestTimeout);
}

std::chrono::milliseconds HttpSettings::totalTimeout() const {
    // With both time-outs at 15 s this gives 15 + 3 * 15 = 60 s.
    return std::min<std::chrono::milliseconds>(effective(connectTimeout) + 3 * effective(receiveTimeout),
                                               longestTimeout);
}

namespace Http {

namespace {
HttpSettings& current() {
    static HttpSettings value;
    return value;
}
// Rounds up and gives at least 1: 1500 ms becomes 2, and 1 ms becomes 1 instead of 0.
int wholeSeconds(std::chrono::milliseconds time) { return int(std::max<std::int64_t>(1, (time.count() + 999) / 1000)); }
}  // namespace

const HttpSettings& settings() { return current(); }

void setSettings(HttpSettings settings) {
    // Every transport reads the same bounds from here.
    settings.connectTimeout = HttpSettings::effective(settings.connectTimeout);
    settings.receiveTimeout = HttpSettings::effective(settings.receiveTimeout);
    current() = std::move(settings);
    ReqwestClient::setTimeouts(wholeSeconds(current().connectTimeout), wholeSeconds(current().receiveTimeout));
}

}  // namespace Http
