// The network settings that every request reads: proxy and time-outs. Start-up sets them from the stored record.
#pragma once
#include <QString>
#include <chrono>

struct HttpSettings {
    QString proxy;  // as the user wrote it; empty for none
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds receiveTimeout{15000};
};

namespace Http {
const HttpSettings& settings();
// Also hands the time-outs to the companion library's client, in whole seconds.
void setSettings(HttpSettings settings);
}  // namespace Http
