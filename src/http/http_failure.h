// The failure of an HTTP request on any transport, in one of eight kinds.
#pragma once
#include <QString>
#include <optional>
#include <stdexcept>

class HttpRequestFailure : public std::runtime_error {
public:
    enum class Kind {
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        BadResponse,
        Cancelled,
        ConnectionError,
        Other,
    };
    // What lies beneath a failure of the kind Other, as far as it is known.
    struct Cause {
        enum class Type { Tls, Socket, Client };
        Type type = Type::Client;
        QString message;
    };

    HttpRequestFailure(Kind kind, std::optional<QString> message, std::optional<Cause> cause = std::nullopt);

    Kind kind() const { return _kind; }
    const std::optional<QString>& message() const { return _message; }
    const std::optional<Cause>& cause() const { return _cause; }

    static QString kindName(Kind kind);
    // The failure of an answer longer than the request's largest body.
    static HttpRequestFailure bodyTooLarge(qint64 largest);

private:
    Kind _kind;
    std::optional<QString> _message;
    std::optional<Cause> _cause;
};
