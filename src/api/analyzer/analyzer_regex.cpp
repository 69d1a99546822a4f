/*
 * Runs the regular-expression steps over a text that parse stores in _content, so parse has to
 * come before a read. Match steps join the chosen group of every match into one text, expression
 * steps collect whole matches into a list, and replace steps return the rewritten text.
 * AnalyzerRegExp sends long texts to the background through matched, while the other two work in
 * place.
 */
#include "api/analyzer/analyzer_regex.h"

#include "api/ecma_regex.h"
#include "utils/background.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace {
Json textValue(const QString& text) { return Json(text.toStdString()); }
constexpr qsizetype largeText = qsizetype(1) << 16;
}  // namespace

void AnalyzerMatch::parse(const Json& input) { _content = AnalyzerInput::jsonOrText(input); }

Task<Json> AnalyzerMatch::getString(QString rule) {
    if (rule.isEmpty()) co_return Json("");
    const QStringList parts = rule.split(QStringLiteral("@@"));
    int group = 0;
    if (parts.size() > 1) {
        bool ok = false;
        group = parts[1].toInt(&ok);
        if (!ok) throw RegexError("分组号不是数字: " + parts[1].toStdString());
    }
    const EcmaRegex regex(parts[0]);
    // Group 0 is the whole match, so "a(b)" accepts 0 and 1 and throws for 2.
    if (group > regex.groupCount()) throw RegexError("分组 " + std::to_string(group) + " 不存在");
    QStringList found;
    for (const auto& match : regex.findAll(_content))
        found << (match.took(group) ? match.group(_content, group).toString() : QStringLiteral("null"));
    co_return textValue(found.join(QStringLiteral("  ")));
}

void AnalyzerRegExp::parse(const Json& input) { _content = AnalyzerInput::text(input); }

QStringList AnalyzerRegExp::list(const QString& rule, const QString& text) {
    if (rule.isEmpty()) return {};
    // Each part searches the matches of the part before it, joined by newlines: "\w\dAND\d" on "a1
    // b2" first finds a1 and b2, then 1 and 2 within those.
    if (rule.contains(QStringLiteral("AND"))) {
        QStringList current;
        QString input = text;
        for (const QString& part : rule.split(QStringLiteral("AND"))) {
            current = list(part, input);
            input = current.join(u'\n');
        }
        return current;
    }
    std::optional<EcmaRegex> regex;
    try {
        regex.emplace(rule);
    } catch (const RegexError&) {
        return {};  // an expression that does not compile selects nothing
    }
    QStringList matches;
    // Empty matches are dropped, so "x*" yields no blank entries between its real matches.
    for (const auto& match : regex->findAll(text))
        if (match.end() > match.start()) matches << match.group(text, 0).toString();
    return matches;
}

QStringList AnalyzerRegExp::interleaved(const QString& rule, const QString& text) {
    if (!rule.contains(QStringLiteral("%%"))) return list(rule, text);
    std::vector<QStringList> lists;
    for (const QString& part : rule.split(QStringLiteral("%%"))) lists.push_back(interleaved(part, text));
    QStringList out;
    // The first list sets the number of rounds: [a, b] with [x] gives a, x, b, while [a] with [x,
    // y] gives a, x and leaves y out.
    for (qsizetype i = 0; i < lists.front().size(); ++i)
        for (const auto& each : lists)
            if (i < each.size()) out << each[i];
    return out;
}

namespace {
Json listOf(const QStringList& texts) {
    Json out = Json::array();
    for (const QString& text : texts) out.push_back(text.toStdString());
    return out;
}

// A page's matches are sought beside the event loop (each thread has its own regex context); a short text's
// in place.
template <class Work>
Task<Json> matched(qsizetype length, Work work) {
    if (length < largeText) co_return listOf(work());
    co_return co_await inBackground([work] { return listOf(work()); });
}
}  // namespace

Task<Json> AnalyzerRegExp::getString(QString rule) {
    // The lambda owns copies of the rule and the text, because the work may run on another thread
    // after this call has returned.
    return matched(_content.size(), [rule, content = _content] { return list(rule, content); });
}

Task<Json> AnalyzerRegExp::getStringList(QString rule) {
    return matched(_content.size(), [rule, content = _content] { return interleaved(rule, content); });
}

void AnalyzerReplace::parse(const Json& input) { _content = AnalyzerInput::text(input); }

QString AnalyzerReplace::apply(const QString& text, const QStringList& parts) {
    const EcmaRegex regex(parts[0]);
    if (parts.size() == 1) return regex.replace(text, QString(), true);
    return regex.replace(text, parts[1], parts.size() == 2);
}

Task<Json> AnalyzerReplace::getString(QString rule) {
    if (rule.isEmpty()) co_return textValue(_content);
    co_return textValue(apply(_content, rule.split(QStringLiteral("@@"))));
}
