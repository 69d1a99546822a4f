// The platform's HTTP client (Qt Network), over HTTP/1.1 or, where the server agrees, HTTP/2.
#pragma once
#include "http/transport.h"
#include "utils/proxy_text.h"

class QtTransport : public Transport {
public:
    QtTransport(bool http2, std::optional<ProxyAddress> proxy) : _http2(http2), _proxy(std::move(proxy)) {}
    Task<TransportResponse> fetch(RequestOptions options) override;

private:
    bool _http2;
    std::optional<ProxyAddress> _proxy;
};
