#include "api/analyzer/analyzer_jsonpath.h"

#include "api/ecma_regex.h"
#include "api/json_path.h"
#include "api/rule_value.h"

#include <nlohmann/json.hpp>

AnalyzerJSonPath::AnalyzerJSonPath() : _context(std::make_unique<Json>()) {}
AnalyzerJSonPath::~AnalyzerJSonPath() = default;

void AnalyzerJSonPath::parse(const Json& input) {
    if (input.is_array() || input.is_object()) {
        *_context = input;
        return;
    }
    static const EcmaRegex trailingComma(QStringLiteral(",\\s*(?=\\]|\\})"));
    const QString text = RuleValue::textOf(input);
    try {
        *_context = JsonText::parse(trailingComma.replace(text, QString(), true));
    } catch (const JsonText::ParseError&) {
        *_context = Json::array({text.toStdString()});
    }
}

Json AnalyzerJSonPath::elements(const QString& rule) const {
    const auto nodes = JsonPath(rule.toStdString()).select(*_context);
    if (nodes.empty()) return Json::array();
    if (nodes.size() == 1) return *nodes.front();
    Json list = Json::array();
    for (const Json* node : nodes) list.push_back(*node);
    return list;
}

QString AnalyzerJSonPath::text(const QString& rule) const {
    if (rule.contains(QStringLiteral("{$."))) {
        static const EcmaRegex part(QStringLiteral("\\{(\\$\\.[^\\}]+)\\}"));
        QString out;
        qsizetype last = 0;
        for (const auto& match : part.findAll(rule)) {
            out += QStringView(rule).mid(last, match.start() - last);
            out += text(match.group(rule, 1).toString());
            last = match.end();
        }
        out += QStringView(rule).mid(last);
        return out;
    }
    QString out;
    for (const Json* node : JsonPath(rule.toStdString()).select(*_context)) {
        if (node->is_array()) {
            QStringList parts;
            for (const Json& element : *node) parts << RuleValue::textOf(element);
            out += parts.join(QStringLiteral("  "));
        } else {
            out += RuleValue::textOf(*node);
        }
    }
    return out;
}

Task<Json> AnalyzerJSonPath::getString(QString rule) { co_return Json(text(rule).toStdString()); }

Task<Json> AnalyzerJSonPath::getElements(QString rule) { co_return elements(rule); }
