/*
 * Moves the network settings between the settings record, the text fields of the page and the HTTP
 * layer. stored() turns the record into text, with defaults where a value is unset, and save()
 * validates, converts and writes back.
 */
#include "page/settings/network_settings.h"

#include "database/app_data_unique_mange.h"
#include "http/http_settings.h"
#include "utils/proxy_text.h"

#include <chrono>
#include <stdexcept>

namespace {

// A whole number of seconds; anything else counts as 15. No range is imposed.
qint64 secondsOf(const QString& text) {
    // " 30 " gives 30, while an empty text, "abc" or "2.5" gives 15.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 15;
}

}  // namespace

NetworkSettings NetworkSettings::stored() {
    const auto& record = AppDataUniqueMange::appDataUnique();
    NetworkSettings settings;
    settings.proxy = record ? record->httpProxy.value_or(QString()) : QString();
    settings.connectTimeout = QString::number(record ? record->httpConnectTimeOut.value_or(15) : 15);
    settings.requestTimeout = QString::number(record ? record->httpTimeOut.value_or(15) : 15);
    return settings;
}

void NetworkSettings::save() const {
    try {
        // Runs before any setter, so a throw leaves the old settings whole.
        parseProxyText(proxy);  // every transport reads the proxy text the same way
    } catch (const ProxyTextError& error) {
        throw std::runtime_error(error.what());
    }
    const qint64 request = secondsOf(requestTimeout);
    const qint64 connect = secondsOf(connectTimeout);
    Http::setSettings(HttpSettings::fromStored(proxy, connect, request));
    AppDataUniqueMange::setHttpProxy(proxy);
    AppDataUniqueMange::setHttpTimeOut(request);
    AppDataUniqueMange::setHttpConnectTimeOut(connect);
}
