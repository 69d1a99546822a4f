/*
 * Writes the step's input as a JSON literal in parse, then run puts it in front of the rule as an
 * assignment to `result` and evaluates both in the session.
 */
#include "api/analyzer/analyzer_js.h"

#include "api/rule_value.h"
#include "api/script/js_engine.h"

#include <nlohmann/json.hpp>

void AnalyzerJS::parse(const Json& input) {
    // Text from a site reaches the script only as a JSON literal.
    if (input.is_null()) {
        _content = QStringLiteral("null");
    } else if (input.is_array() && input.size() == 1) {
        // A list of one is unwrapped, so the script sees the element itself; a number or boolean
        // arrives as text.
        const Json& only = input.front();
        _content = (only.is_array() || only.is_object() || only.is_string())
                       ? JsonText::dumpQ(only)
                       : JsonText::dumpQ(Json(RuleValue::textOf(only).toStdString()));
    } else if (input.is_binary()) {
        // Bytes become a list of numbers from 0 to 255.
        Json list = Json::array();
        for (const auto byte : input.get_binary()) list.push_back(int(byte));
        _content = JsonText::dumpQ(list);
    } else {
        _content = JsonText::dumpQ(input);
    }
}

Task<Json> AnalyzerJS::run(QString rule) {
    if (!_session || !*_session) throw ScriptError(QStringLiteral("没有脚本引擎"));
    // An empty text reaches the script as null.
    const QString content = _content == u"\"\"" ? QStringLiteral("null") : _content;
    co_return co_await _session->evaluate(QStringLiteral("result = ") + content + QStringLiteral("; ") + rule +
                                          QStringLiteral(";"));
}
