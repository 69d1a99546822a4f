// Texts about HTTP for users and for rules: what a status code means, and the user agent among a rule's headers.
#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace Utils {

// The Chinese explanation of an error status; codes outside the table give the text for unknown codes.
QString getHttpStatusDescription(int statusCode);

// The value of the first header whose trimmed, lower-cased name is "user-agent", as it stands.
// The text form is a JSON object of text values; anything else, or no such header, gives none.
std::optional<QString> getHttpHeadersValue(const QList<QPair<QString, QString>>& headers);
std::optional<QString> getHttpHeadersValue(const std::optional<QString>& headersJson);

}  // namespace Utils
