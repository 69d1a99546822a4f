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
    QString decode(QByteArrayView bytes, const std::optional<QString>& contentType) const;

    // Appends the GBK decoding of `bytes`: two- and four-byte codes by the GB18030 tables, ASCII as itself,
    // stray high bytes dropped; a last lone byte becomes the character of its value.
    static void writeGbk(QString& buffer, QByteArrayView bytes);

    // The name of the first "charset=" declaration in `text`, lower-cased; none without one.
    static std::optional<QString> declaredCharset(QStringView text);

private:
    QString autoDecode(QByteArrayView bytes) const;
};
