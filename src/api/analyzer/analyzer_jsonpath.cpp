#include "api/analyzer/analyzer_jsonpath.h"

#include "api/ecma_regex.h"
#include "api/json_path.h"
#include "api/rule_value.h"

#include <nlohmann/json.hpp>

namespace {

// Drops the commas that close a list or an object ("[1,]"), which sites write and JSON refuses; a comma
// inside a string is the string's own.
QString withoutTrailingCommas(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            out += c;
            if (c == u'\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') inString = true;
        if (c == u',') {
            qsizetype next = i + 1;
            while (next < text.size() && text[next].isSpace()) ++next;
            if (next < text.size() && (text[next] == u']' || text[next] == u'}')) continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

AnalyzerJSonPath::AnalyzerJSonPath() : _context(std::make_shared<const Json>()) {}
AnalyzerJSonPath::~AnalyzerJSonPath() = default;

std::shared_ptr<const Json> AnalyzerJSonPath::documentOf(const Json& input) {
    if (input.is_array() || input.is_object()) return std::make_shared<const Json>(input);
    const QString text = RuleValue::textOf(input);
    try {
        return std::make_shared<const Json>(JsonText::parse(withoutTrailingCommas(text)));
    } catch (const JsonText::ParseError&) {
        return std::make_shared<const Json>(Json::array({text.toStdString()}));
    }
}

void AnalyzerJSonPath::parse(const Json& input) { _context = documentOf(input); }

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
