// The proxy setting as users write it, read the same way by every transport.
#pragma once
#include <QString>
#include <optional>
#include <stdexcept>

class ProxyTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ProxyAddress {
    enum class Kind { Http, Socks5 };
    Kind kind = Kind::Http;
    QString host;
    quint16 port = 0;
};

// "" → none; "host:port", "http://host:port" and "https://host:port" → HTTP; "socks5://host:port" (also
// socks5h) → SOCKS5. A missing port is the scheme's default (80, 443, 1080). Anything else is a ProxyTextError.
std::optional<ProxyAddress> parseProxyText(const QString& text);
