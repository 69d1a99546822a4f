#include "api/analyzer/analyzer_jsonpath.h"

#include "api/ecma_regex.h"
#include "api/json_path.h"
#include "api/rule_value.h"
#include "utils/input_limits.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include <unordered_map>

#include <functional>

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

namespace {

// The nodes of one selection, each as heavy as it would be copied out: a string by its bytes, another value by a
// few, a container by what it holds. Past the bound of a selection it fails, before anything is copied. A node
// held by several selected ones is weighed once, so `$..*` costs one pass over its document.
const std::vector<const Json*>& withinBound(const std::vector<const Json*>& nodes) {
    std::unordered_map<const Json*, std::size_t> weights;
    const std::function<std::size_t(const Json&)> weigh = [&](const Json& node) -> std::size_t {
        if (node.is_string()) return node.get_ref<const std::string&>().size();
        if (!node.is_structured()) return 8;
        if (const auto found = weights.find(&node); found != weights.end()) return found->second;
        std::size_t total = 2;
        if (node.is_object())
            for (const auto& [key, value] : node.items()) total += key.size() + weigh(value);
        else
            for (const Json& value : node) total += weigh(value);
        weights.emplace(&node, total);
        return total;
    };
    std::size_t total = 0;
    for (const Json* node : nodes) {
        total += weigh(*node);
        if (total > InputLimits::largestSelection)
            throw std::runtime_error("选择的结果超过 " + std::to_string(InputLimits::largestSelection >> 20) +
                                     " MiB,已中止");
    }
    return nodes;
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
    withinBound(nodes);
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
    const auto nodes = JsonPath(rule.toStdString()).select(*_context);
    for (const Json* node : withinBound(nodes)) {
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
