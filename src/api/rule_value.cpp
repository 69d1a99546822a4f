/*
 * Turns dynamic values into the text that rules see, and defines emptiness and white space for
 * them. textOf() walks a value recursively and appends to a single string, leaving floating-point
 * numbers to a formatter of their own. cleanTexts() builds on textOf() and trimmed() to turn a
 * list into usable lines. The functions keep no state between calls.
 */
#include "api/rule_value.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace RuleValue {

namespace {

// ECMAScript's Number::toString layout over the shortest round-trip digits.
QString numberText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero also compares equal to 0, so it gives "0.0" without a sign.
    if (value == 0) return QStringLiteral("0.0");
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string text(buffer, end);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const auto e = text.find('e');
    std::string digits = text.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // The exponent part keeps its sign and leading zeros, as in "+03" or "-07"; stoi reads both.
    const int exponent = std::stoi(text.substr(e + 1));
    const int k = int(digits.size());
    // n is where the decimal point falls, counted from the first digit. 1500 is "1.5e+03": digits
    // "15", k = 2, n = 4, so two zeros are added and the result is "1500.0".
    const int n = exponent + 1;
    std::string out;
    if (k <= n && n <= 21) {
        out = digits + std::string(size_t(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 12.5 has digits "125" and n = 2, which splits into
        // "12" and "5".
        out = digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        // Small values stay in plain notation: 0.00012 has digits "12" and n = -3, so three zeros
        // follow "0.".
        out = "0." + std::string(size_t(-n), '0') + digits;
    } else {
        // Beyond those ranges the exponent form is used, without padding: 1e21 has n = 22 and
        // gives "1e+21"; 0.00000015 has n = -6 and gives "1.5e-7".
        out = digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return QString::fromStdString((negative ? "-" : "") + out);
}

void appendText(QString& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: out += QStringLiteral("null"); break;
        case Json::value_t::string: out += QString::fromStdString(value.get_ref<const std::string&>()); break;
        case Json::value_t::boolean: out += value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false"); break;
        case Json::value_t::number_integer: out += QString::number(value.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += QString::number(value.get<std::uint64_t>()); break;
        case Json::value_t::number_float: out += numberText(value.get<double>()); break;
        case Json::value_t::binary: {
            out += u'[';
            bool first = true;
            // Bytes are written as decimal numbers, so binary data reads like a list of small
            // integers.
            for (const auto byte : value.get_binary()) {
                if (!first) out += QStringLiteral(", ");
                first = false;
                out += QString::number(byte);
            }
            out += u']';
            break;
        }
        case Json::value_t::array: {
            out += u'[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += QStringLiteral(", ");
                first = false;
                appendText(out, element);
            }
            out += u']';
            break;
        }
        case Json::value_t::object: {
            out += u'{';
            bool first = true;
            for (const auto& [key, element] : value.items()) {
                if (!first) out += QStringLiteral(", ");
                first = false;
                // Neither keys nor nested texts are quoted or escaped, so the result is for
                // reading and matching and cannot be parsed back as JSON.
                out += QString::fromStdString(key);
                out += QStringLiteral(": ");
                appendText(out, element);
            }
            out += u'}';
            break;
        }
    }
}

}  // namespace

QString textOf(const Json& value) {
    QString out;
    appendText(out, value);
    return out;
}

bool isEmpty(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: return true;
        case Json::value_t::string: return value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object: return value.empty();
        case Json::value_t::binary: return value.get_binary().empty();
        default: return false;
    }
}

bool isSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 ||
           c == 0xfeff;
}

QStringView trimmedStart(QStringView text) {
    qsizetype start = 0;
    while (start < text.size() && isSpace(text[start].unicode())) ++start;
    // The result is a view into the caller's text and must not outlive it; trimmed() returns a
    // copy instead.
    return text.mid(start);
}

QString trimmed(QStringView text) {
    qsizetype start = 0;
    // In a text of nothing but white space, start runs up to end, the second loop does not move,
    // and the result is empty.
    qsizetype end = text.size();
    while (start < end && isSpace(text[start].unicode())) ++start;
    while (end > start && isSpace(text[end - 1].unicode())) --end;
    return text.mid(start, end - start).toString();
}

QStringList cleanTexts(const Json& list) {
    QStringList out;
    for (const auto& element : list) {
        // Skipped before conversion, since textOf() would turn it into the non-empty text "null".
        // For example, [" a ", null, " ", 3] gives "a" and "3".
        if (element.is_null()) continue;
        QString text = trimmed(textOf(element));
        if (!text.isEmpty()) out << std::move(text);
    }
    return out;
}

}  // namespace RuleValue
