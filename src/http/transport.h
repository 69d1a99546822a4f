// One way of carrying a request: the platform client, HTTP/2, or the companion library.
#pragma once
#include "http/http_types.h"
#include "utils/task.h"

struct TransportResponse {
    int statusCode = 0;
    HeaderList headers;  // lower-case names
    QByteArray body;     // decompressed
    bool http2 = false;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Follows no redirect; every status is a response. Failures are HttpRequestFailure.
    virtual Task<TransportResponse> fetch(RequestOptions options) = 0;
};
