// The network settings that every request reads: proxy and time-outs. Start-up sets them from the stored record.
#pragma once
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

struct HttpSettings {
    static constexpr std::chrono::seconds defaultTimeout{15};
    // The longest wait a timer holds (about 24 days); a longer setting waits this long.
    static constexpr std::chrono::seconds longestTimeout{2'147'483};

    QString proxy;  // as the user wrote it; empty for none
    std::chrono::milliseconds connectTimeout{defaultTimeout};
    std::chrono::milliseconds receiveTimeout{defaultTimeout};

    // From the stored whole seconds: none, 0 or less is the default, and no value wraps.
    static HttpSettings fromStored(QString proxy, std::optional<std::int64_t> connectSeconds,
                                   std::optional<std::int64_t> receiveSeconds);
    // How long one request may take as a whole, however its body trickles in: a few receive time-outs.
    std::chrono::milliseconds totalTimeout() const;
    // The time-out that every transport uses for a setting of this many milliseconds.
    static std::chrono::milliseconds effective(std::chrono::milliseconds timeout);
};

namespace Http {
const HttpSettings& settings();
// Also hands the time-outs to the companion library's client, in whole seconds.
void setSettings(HttpSettings settings);
}  // namespace Http
