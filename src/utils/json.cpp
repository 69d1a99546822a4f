#include "utils/json.h"

#include <nlohmann/json.hpp>

namespace JsonText {

Json parse(QByteArrayView utf8) {
    // The parser's callback sees every nesting step, so depth is bounded before
    // a hostile document can exhaust the stack of the recursive writers.
    const auto guard = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw ParseError("JSON 嵌套过深");
        return true;
    };
    try {
        return Json::parse(utf8.begin(), utf8.end(), guard);
    } catch (const Json::exception& error) {
        throw ParseError(error.what());
    }
}

Json parse(const QString& text) { return parse(QByteArrayView(text.toUtf8())); }

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::strict); }

QString dumpQ(const Json& value) { return fromStd(dump(value)); }

}  // namespace JsonText
