#include "utils/decode_body.h"

#include "utils/text_encoding.h"

#include <QStringDecoder>

using TextEncoding::Encoding;

namespace {

// A body whose ASCII start, past white space, opens a JSON array or object is JSON, read as UTF-8 whatever
// it quotes.
bool startsAsJson(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
        return c == '{' || c == '[';
    }
    return false;
}

Encoding detected(QByteArrayView bytes) {
    if (startsAsJson(bytes)) return Encoding::Utf8;
    return TextEncoding::declaredIn(bytes).value_or(Encoding::Utf8);
}

}  // namespace

QString DecodeBody::decode(QByteArrayView bytes, const std::optional<QString>& contentType) const {
    if (bytes.isEmpty()) return {};
    if (const auto mark = TextEncoding::byteOrderMark(bytes))
        return TextEncoding::decode(bytes.sliced(mark->length), mark->encoding);
    if (contentType) {
        // A charset word without a value, or with a name no table knows, counts as no declaration.
        if (const auto label = TextEncoding::charsetIn(*contentType))
            if (const auto encoding = TextEncoding::forLabel(*label)) return TextEncoding::decode(bytes, *encoding);
        if (contentType->contains(u"json")) {
            QStringDecoder decoder(QStringConverter::Utf8);
            QString text = decoder(bytes);
            if (decoder.hasError()) throw DecodeError("响应不是有效的 UTF-8 文本");
            return text;
        }
    }
    return TextEncoding::decode(bytes, detected(bytes));
}
