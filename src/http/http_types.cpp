/*
 * Looks up and edits header lists without regard to case, and turns the variants of a request body
 * into bytes to send or text to show. An object body depends on the headers: bodyBytes reads the
 * content type there to choose between JSON and a form.
 */
#include "http/http_types.h"

#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace Headers {

std::optional<QString> value(const HeaderList& headers, QStringView name) {
    for (const auto& [key, text] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return text;
    return std::nullopt;
}

QStringList values(const HeaderList& headers, QStringView name) {
    QStringList out;
    for (const auto& [key, text] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) out << text;
    return out;
}

// The new entry goes to the end of the list, wherever the old one stood. The arguments must not
// refer into the list itself, since the removal comes first.
void set(HeaderList& headers, const QString& name, const QString& text) {
    remove(headers, name);
    headers.append({name, text});
}

void remove(HeaderList& headers, QStringView name) {
    headers.removeIf(
        [&](const QPair<QString, QString>& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

}  // namespace Headers

QByteArray RequestOptions::bodyBytes() const {
    if (const auto* bytes = std::get_if<QByteArray>(&body)) return *bytes;
    if (const auto* text = std::get_if<QString>(&body)) return text->toUtf8();
    if (const auto* json = std::get_if<JsonBody>(&body)) {
        // Without a content type the object counts as JSON.
        const QString type = Headers::value(headers, u"content-type").value_or(u"application/json"_qs).toLower();
        if (type.contains(u"json")) return json->json.toUtf8();
        const Json object = JsonText::parse(json->json);
        // Only an object has keys to make pairs from; an array or a plain value goes out as its
        // JSON text.
        if (!object.is_object()) return json->json.toUtf8();
        QStringList pairs;
        for (const auto& [key, value] : object.items()) {
            // Strings lose their quotes and other values keep their JSON form: {"a":1,"b":"x y"}
            // becomes a=1&b=x%20y.
            const std::string text = value.is_string() ? value.get<std::string>() : JsonText::dump(value);
            pairs << QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(key))) + u'=' +
                         QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(text)));
        }
        return pairs.join(u'&').toUtf8();
    }
    return {};
}

QString RequestOptions::bodyText() const {
    if (const auto* text = std::get_if<QString>(&body)) return *text;
    if (const auto* json = std::get_if<JsonBody>(&body)) return json->json;
    if (const auto* bytes = std::get_if<QByteArray>(&body)) return QStringLiteral("<%1 bytes>").arg(bytes->size());
    return u"null"_qs;
}
