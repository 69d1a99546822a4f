// Turns the raw bytes of a fetched response body into text, by its declared or detected character set.
#pragma once
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <stdexcept>

// Raised when a body that must be strict UTF-8 (a JSON type without a charset) is not.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DecodeBody {
public:
    // `contentType` is the response's Content-Type value, or "charset=" and a name that a rule forces.
    // A byte-order mark decides first, as in browsers; then a charset of the content type that the
    // encoding table knows; then, for a JSON type, strict UTF-8; else what the body declares (see
    // `TextEncoding::declaredIn`), and UTF-8 for a body that declares nothing or begins as JSON.
    QString decode(QByteArrayView bytes, const std::optional<QString>& contentType) const;
};
