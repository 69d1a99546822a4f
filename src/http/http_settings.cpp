#include "http/http_settings.h"

#include "companion/reqwest_client.h"

namespace Http {

namespace {
HttpSettings& current() {
    static HttpSettings value;
    return value;
}
int wholeSeconds(std::chrono::milliseconds time) { return int(std::max<std::int64_t>(1, (time.count() + 999) / 1000)); }
}  // namespace

const HttpSettings& settings() { return current(); }

void setSettings(HttpSettings settings) {
    current() = std::move(settings);
    ReqwestClient::setTimeouts(wholeSeconds(current().connectTimeout), wholeSeconds(current().receiveTimeout));
}

}  // namespace Http
