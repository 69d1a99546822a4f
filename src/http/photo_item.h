// An image address parsed: inline bytes, or an address to fetch with its request headers and HTTP/2 wish.
#pragma once
#include "http/http_types.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

struct PhotoItem {
    QString url;  // the address to fetch; for an inline address the whole text
    std::optional<HeaderList> headers;
    std::optional<bool> http2;  // absent for an inline address
    bool isBase64 = false;
    std::optional<QByteArray> bytes;  // an inline address's bytes; absent when they did not decode

    // Throws PhotoItem::FormatError when the headers part is not one JSON object.
    static PhotoItem parse(const QString& text);

    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    bool operator==(const PhotoItem&) const = default;
};
