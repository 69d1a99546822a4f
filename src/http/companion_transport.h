// Carries requests through the companion library's client, as a transport of the HTTP layer.
#pragma once
#include "http/transport.h"

class CompanionTransport : public Transport {
public:
    explicit CompanionTransport(std::optional<QString> proxy) : _proxy(std::move(proxy)) {}
    Task<TransportResponse> fetch(RequestOptions options) override;

private:
    std::optional<QString> _proxy;
};
