/*
 * Splits an image address text into a PhotoItem. The inline form is tried first, so its text is
 * not cut at "@@" or ",{"; any other text reads as an address, optional JSON headers and an
 * optional "@@h2". Bad headers throw, while bad Base64 only leaves the bytes absent.
 */
#include "http/photo_item.h"

#include "utils/json.h"

#include <nlohmann/json.hpp>

namespace {

// Header values as texts: numbers in decimal, booleans and null by name, arrays and objects as JSON.
QString headerText(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return JsonText::dumpQ(value);
}

}  // namespace

PhotoItem PhotoItem::parse(const QString& text) {
    PhotoItem item;
    const qsizetype inline_ = text.indexOf(u";base64,");
    if (inline_ >= 0) {
        item.url = text;
        item.isBase64 = true;
        // A letter outside Latin-1 turns into "?", which no Base64 text holds.
        auto decoded =
            QByteArray::fromBase64Encoding(text.mid(inline_ + 8).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) item.bytes = std::move(*decoded);
        return item;
    }

    // Only the first and last segments are read; without "@@" they are the same one.
    const QStringList segments = text.split(u"@@"_qs);
    item.http2 = segments.last() == u"h2";
    const QString& first = segments.first();
    const qsizetype options = first.indexOf(u",{");
    if (options < 0) {
        item.url = first;
        return item;
    }
    Json object;
    try {
        // The offset skips the comma and keeps the brace: in `p.png,{"a":1}` options is 5, so the
        // JSON starts at 6 and the address is "p.png".
        object = JsonText::parse(first.mid(options + 1));
    } catch (const JsonText::ParseError& error) {
        throw FormatError(std::string("图片地址的请求头不是JSON: ") + error.what());
    }
    if (!object.is_object()) throw FormatError("图片地址的请求头不是JSON对象");
    HeaderList headers;
    for (const auto& [name, value] : object.items()) headers.append({QString::fromStdString(name), headerText(value)});
    item.url = first.left(options);
    item.headers = std::move(headers);
    return item;
}
