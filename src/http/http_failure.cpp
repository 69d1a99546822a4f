/*
 * Builds the exception that a failed HTTP request throws, folding its kind, message and cause into
 * the one text that what() returns.
 */
#include "http/http_failure.h"

namespace {
std::string describe(HttpRequestFailure::Kind kind, const std::optional<QString>& message,
                     const std::optional<HttpRequestFailure::Cause>& cause) {
    QString text = u"HttpRequestFailure ["_qs + HttpRequestFailure::kindName(kind) + u"]"_qs;
    if (message) text += u": "_qs + *message;
    // A missing message compares as an empty string, so a cause that repeats the message, or has
    // no text while the message is missing, adds nothing.
    if (cause && cause->message != message.value_or(QString())) text += u" ("_qs + cause->message + u")"_qs;
    return text.toStdString();
}
}  // namespace

HttpRequestFailure::HttpRequestFailure(Kind kind, std::optional<QString> message, std::optional<Cause> cause)
    : std::runtime_error(describe(kind, message, cause)),
      _kind(kind),
      _message(std::move(message)),
      _cause(std::move(cause)) {}

HttpRequestFailure HttpRequestFailure::bodyTooLarge(qint64 largest) {
    // The shift by 20 turns bytes into whole MiB and drops the remainder, so a limit of 1.5 MiB
    // reads as 1.
    return HttpRequestFailure(Kind::Other, QStringLiteral("回应超过 %1 MiB,已停止接收").arg(largest >> 20));
}

QString HttpRequestFailure::kindName(Kind kind) {
    switch (kind) {
        case Kind::ConnectionTimeout: return u"connectionTimeout"_qs;
        case Kind::SendTimeout: return u"sendTimeout"_qs;
        case Kind::ReceiveTimeout: return u"receiveTimeout"_qs;
        case Kind::BadCertificate: return u"badCertificate"_qs;
        case Kind::BadResponse: return u"badResponse"_qs;
        case Kind::Cancelled: return u"cancelled"_qs;
        case Kind::ConnectionError: return u"connectionError"_qs;
        case Kind::Other: return u"other"_qs;
    }
    // Reached only by a value outside the enumerators.
    return {};
}
