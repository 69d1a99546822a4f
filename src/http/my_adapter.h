// Chooses the transport of one rule request and follows its redirects itself.
#pragma once
#include "http/transport.h"

#include <memory>

class MyAdapter {
public:
    // Reads the proxy setting now; a proxy text that cannot be read fails here.
    explicit MyAdapter(bool switchNetworkAdapter);

    // The last response of the chain; `options` carries the first hop's "location" and "originalUrl".
    Task<HttpResponse> fetch(RequestOptions options);

private:
    Transport& transportFor(const RequestOptions& options);
    Task<TransportResponse> send(RequestOptions options);

    bool _switchNetworkAdapter;
    std::unique_ptr<Transport> _platform, _http2, _companion;
};
