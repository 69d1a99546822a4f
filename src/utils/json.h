// JSON as Korvi exchanges it: member order kept, 64-bit integers exact, compact text.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <QByteArrayView>
#include <QString>
#include <stdexcept>
#include <string>

using Json = nlohmann::ordered_json;

namespace JsonText {

// Raised for text that is not JSON, not UTF-8, or nested deeper than maxDepth. The message is a sentence for
// the user; the parser's own English, for a developer, is the detail.
class ParseError : public std::runtime_error {
public:
    explicit ParseError(const std::string& message, std::string detail = {})
        : std::runtime_error(message), _detail(std::move(detail)) {}
    const std::string& detail() const { return _detail; }

private:
    std::string _detail;
};

inline constexpr int maxDepth = 512;

// Parses strict UTF-8 JSON text; nothing is converted or guessed.
Json parse(QByteArrayView utf8);
Json parse(const QString& text);

// Compact text, as every writer of Korvi produces it (1.0 stays 1.0).
std::string dump(const Json& value);
QString dumpQ(const Json& value);

}  // namespace JsonText

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString fromStd(const std::string& text) { return QString::fromStdString(text); }
