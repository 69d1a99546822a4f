/*
 * Evaluates rule texts against one content value and returns a text, a list of texts or a list of
 * elements. A rule is cut into steps at its prefixes, each step gets an analyzer, and the output
 * of one step becomes the input of the next; a step that selects nothing usually leaves the last
 * good value in force. Inside a step, && and || combine operands. Parsers made from the content
 * are shared and released in the destructor. getString and getStringList report standard
 * exceptions, while getElements throws them.
 */
#include "api/analyzer_manager.h"

#include "utils/background.h"

#include "api/analyzer/analyzer_js.h"
#include "api/analyzer/analyzer_jsonpath.h"
#include "api/analyzer/analyzer_mserver.h"
#include "api/analyzer/analyzer_regex.h"
#include "api/analyzer/analyzer_selector.h"
#include "api/ecma_regex.h"
#include "api/rule_value.h"
#include "api/script/js_engine.h"
#include "utils/background.h"
#include "utils/debug_log.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace {

const QString twoSpaces = QStringLiteral("  ");

// The "^" at the end gives a start at 0 to a rule without a leading prefix: "div.a@js:x" is cut at
// 0 and 5. Being the last alternative, it does not hide a prefix that stands at 0.
const EcmaRegex& splitter() {
    static const EcmaRegex regex(
        QStringLiteral("@js:|@server:|@css:|@json:|@xpath:|@match:|@regex:|@regexp:|@replace:|^"),
        EcmaRegex::IgnoreCase);
    return regex;
}

const EcmaRegex& templatePart() {
    static const EcmaRegex regex(QStringLiteral("\\{\\{(.*?)\\}\\}"), EcmaRegex::DotAll);
    return regex;
}

bool isTemplate(const QString& rule) {
    const qsizetype open = rule.lastIndexOf(QStringLiteral("{{"));
    const qsizetype close = rule.lastIndexOf(QStringLiteral("}}"));
    return open >= 0 && close >= 0 && open < close;
}

// A step's text cut at the top-level operator; operands keep their own "||".
QStringList operands(const QString& rule, const QString& op) { return rule.split(op); }

Json textJson(const QString& text) { return Json(text.toStdString()); }

QString stringForm(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_array()) return RuleValue::cleanTexts(value).join(twoSpaces);
    return RuleValue::trimmed(RuleValue::textOf(value));
}

// A list's texts, or a single value's text, for the "&&" and "||" of getStringList.
QStringList asTexts(const Json& value) {
    if (value.is_array()) return RuleValue::cleanTexts(value);
    if (value.is_null()) return {};
    const QString text = RuleValue::trimmed(RuleValue::textOf(value));
    return text.isEmpty() ? QStringList{} : QStringList{text};
}

Json listJson(const QStringList& texts) {
    Json list = Json::array();
    for (const QString& text : texts) list.push_back(text.toStdString());
    return list;
}

}  // namespace

AnalyzerManager::AnalyzerManager(Json content, const JsSession* session, const SiteRule* site)
    : _content(std::make_shared<const Json>(std::move(content))), _session(session), _site(site) {}

AnalyzerManager::~AnalyzerManager() {
    for (const auto kind : {AnalyzerSelector::Kind::Css, AnalyzerSelector::Kind::XPath}) {
        const std::optional<int>& parser = _contentParsers[size_t(kind)];
        if (!parser) continue;
        try {
            AnalyzerSelector::removeParser(kind, *parser);
        } catch (...) {
            // A parser the library no longer knows is already gone.
        }
    }
}

// The first selector step of a kind makes the parser and later ones borrow it, so the content is
// parsed once per kind however many rules read it. A JSONPath step takes the shared document only
// when makePageDocument has already stored it; otherwise it parses the content itself.
void AnalyzerManager::parseContent(SingleRule& step) {
    if (auto* json = dynamic_cast<AnalyzerJSonPath*>(step.analyzer.get()); json && _contentDocument)
        return json->useDocument(_contentDocument);
    auto* selector = dynamic_cast<AnalyzerSelector*>(step.analyzer.get());
    if (!selector) return step.analyzer->parse(*_content);
    std::optional<int>& parser = _contentParsers[size_t(selector->kind())];
    if (!parser) parser = AnalyzerSelector::createParser(selector->kind(), *_content);
    selector->useParser(*parser, AnalyzerSelector::isLarge(*_content));
}

// True only for a large content whose parser of this kind does not exist yet. Callers then await
// makePageParser first; parseContent would otherwise make the parser on the event loop.
bool AnalyzerManager::pageParserNeeded(const SingleRule& step) const {
    const auto* selector = dynamic_cast<const AnalyzerSelector*>(step.analyzer.get());
    return selector && !_contentParsers[size_t(selector->kind())] && AnalyzerSelector::isLarge(*_content);
}

bool AnalyzerManager::pageDocumentNeeded(const SingleRule& step) const {
    return !_contentDocument && dynamic_cast<const AnalyzerJSonPath*>(step.analyzer.get()) &&
           AnalyzerSelector::isLarge(*_content);
}

// The lambda copies the shared pointer, not the value, and so keeps the content alive until the
// work ends.
Task<> AnalyzerManager::makePageDocument() {
    _contentDocument = co_await inBackground([content = _content] { return AnalyzerJSonPath::documentOf(*content); });
}

Task<> AnalyzerManager::makePageParser(AnalyzerSelector::Kind kind) {
    _contentParsers[size_t(kind)] =
        co_await inBackground([kind, content = _content] { return AnalyzerSelector::createParser(kind, *content); });
}

namespace {

enum class Kind { JsonPath, Script, Css, XPath, Match, RegExp, Replace, Server };

struct Prefix {
    const char* text;
    Kind kind;
};

// Tried in this order.
constexpr Prefix prefixes[] = {
    {"@js:", Kind::Script},     {"@css:", Kind::Css},         {"@json:", Kind::JsonPath},
    {"@xpath:", Kind::XPath},   {"@match:", Kind::Match},     {"@regex:", Kind::RegExp},
    {"@regexp:", Kind::RegExp}, {"@replace:", Kind::Replace}, {"@server:", Kind::Server},
};

std::unique_ptr<Analyzer> makeAnalyzer(Kind kind, const JsSession* session, const SiteRule* site) {
    switch (kind) {
        case Kind::JsonPath: return std::make_unique<AnalyzerJSonPath>();
        case Kind::Script: return std::make_unique<AnalyzerJS>(session);
        case Kind::Css: return std::make_unique<AnalyzerHtml>();
        case Kind::XPath: return std::make_unique<AnalyzerXPath>();
        case Kind::Match: return std::make_unique<AnalyzerMatch>();
        case Kind::RegExp: return std::make_unique<AnalyzerRegExp>();
        case Kind::Replace: return std::make_unique<AnalyzerReplace>();
        case Kind::Server: return std::make_unique<AnalyzerMServer>(site);
    }
    return nullptr;
}

}  // namespace

namespace {

// One step as the rule text gives it, before an analyzer is made for it.
struct StepText {
    Kind kind;
    QString rule;
    QString replace;
};

// Returns the steps last first, as the loop walks the starts backwards. "$.a@js:b" has starts 0
// and 3 and gives the script "b", then the JSONPath "$.a"; blank segments are skipped.
std::vector<StepText> splitReversed(const QString& rule) {
    std::vector<qsizetype> starts;
    for (const auto& match : splitter().findAll(rule)) starts.push_back(match.start());
    if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
    std::vector<StepText> steps;
    for (size_t i = starts.size(); i-- > 0;) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : rule.size();
        QString segment = RuleValue::trimmedStart(QStringView(rule).mid(starts[i], end - starts[i])).toString();
        if (segment.isEmpty()) continue;
        Kind kind = Kind::Css;
        qsizetype cut = 0;
        const QChar first = segment[0];
        // "$" and "/" stay in the rule because the JSONPath and XPath expressions begin with them;
        // ":" and the named prefixes are cut off.
        if (first == u'$') {
            kind = Kind::JsonPath;
        } else if (first == u'@') {
            const auto prefix = std::find_if(std::begin(prefixes), std::end(prefixes), [&](const Prefix& p) {
                return segment.startsWith(QLatin1StringView(p.text), Qt::CaseInsensitive);
            });
            // An unknown "@" can only start the first step: "@text" is the CSS rule "text".
            kind = prefix == std::end(prefixes) ? Kind::Css : prefix->kind;
            cut = prefix == std::end(prefixes) ? 1 : qsizetype(std::strlen(prefix->text));
        } else if (first == u':') {
            kind = Kind::RegExp, cut = 1;
        } else {
            kind = first == u'/' ? Kind::XPath : Kind::Css;
        }
        segment.remove(0, cut);
        StepText step{kind, {}, {}};
        // The first "##" ends the rule: "a##b##c" gives the rule "a" and the replacement "b##c". A
        // script keeps its text whole, since "##" may be part of its code.
        const qsizetype marks = segment.indexOf(QStringLiteral("##"));
        if (kind == Kind::Script || marks < 0) {
            step.rule = segment;
        } else {
            step.rule = segment.left(marks);
            step.replace = segment.mid(marks + 2);
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// Rules are evaluated once for each element of a list: their texts are split once.
const std::vector<StepText>& splitCached(const QString& rule) {
    // One cache per thread needs no lock. The reference handed out lasts only until the next
    // insertion, so splitRuleReversed copies the texts out at once; the analyzers are not cached
    // because they hold the state of one evaluation.
    thread_local QHash<QString, std::vector<StepText>> cache;
    if (const auto found = cache.constFind(rule); found != cache.cend()) return *found;
    if (cache.size() >= 1024) cache.clear();
    return *cache.insert(rule, splitReversed(rule));
}

}  // namespace

std::vector<AnalyzerManager::SingleRule> AnalyzerManager::splitRuleReversed(const QString& rule) const {
    std::vector<SingleRule> steps;
    for (const StepText& text : splitCached(rule))
        steps.push_back({makeAnalyzer(text.kind, _session, _site), text.rule, text.replace});
    return steps;
}

std::vector<AnalyzerManager::SingleRule> AnalyzerManager::steps(const QString& rule) const {
    auto list = splitRuleReversed(rule);
    std::reverse(list.begin(), list.end());
    return list;
}

// Splits at "##" into the parts that AnalyzerReplace::apply counts: "b##c" replaces every "b" by
// "c", "b##c##" has a third, empty part and replaces only the first, and "b" alone deletes every
// match.
std::function<QString(const QString&)> AnalyzerManager::replaceSmart(const QString& replace) {
    if (replace.isEmpty()) return [](const QString& text) { return text; };
    const QStringList parts = replace.split(QStringLiteral("##"));
    return [parts](const QString& text) { return AnalyzerReplace::apply(text, parts); };
}

Task<QString> AnalyzerManager::stringOf(SingleRule* step, QString rule) {
    if (step->analyzer->isScript()) co_return stringForm(co_await step->analyzer->getString(rule));
    // && is cut before ||, so it binds more loosely: "a||b&&c" joins the result of "a||b" with
    // that of "c". Empty results are left out and add no extra spaces.
    if (rule.contains(QStringLiteral("&&"))) {
        QStringList results;
        for (const QString& operand : operands(rule, QStringLiteral("&&"))) {
            if (operand.isEmpty()) continue;
            QString result = co_await stringOf(step, operand);
            if (!result.isEmpty()) results << result;
        }
        co_return results.join(twoSpaces);
    }
    // Alternatives are tried in order and the rest are not run after a hit. Since the replacement
    // happens in the innermost call, an alternative whose text it empties counts as a miss.
    if (rule.contains(QStringLiteral("||"))) {
        for (const QString& alternative : operands(rule, QStringLiteral("||"))) {
            if (alternative.isEmpty()) continue;
            QString result = co_await stringOf(step, alternative);
            if (!result.isEmpty()) co_return result;
        }
        co_return QString();
    }
    const QString result = stringForm(co_await step->analyzer->getString(rule));
    if (result.isEmpty()) co_return result;
    co_return replaceSmart(step->replace)(result);
}

// Returns the analyzer's raw value when there is no operator, and cleaned texts when there is one.
// step->replace is left to textsOf, which applies it to the combined list.
Task<Json> AnalyzerManager::stringListOf(SingleRule* step, QString rule) {
    if (step->analyzer->isScript()) co_return co_await step->analyzer->getStringList(rule);
    if (rule.contains(QStringLiteral("&&"))) {
        QStringList results;
        for (const QString& operand : operands(rule, QStringLiteral("&&")))
            results << asTexts(co_await stringListOf(step, operand));
        co_return listJson(results);
    }
    if (rule.contains(QStringLiteral("||"))) {
        for (const QString& alternative : operands(rule, QStringLiteral("||"))) {
            const QStringList texts = asTexts(co_await stringListOf(step, alternative));
            if (!texts.isEmpty()) co_return listJson(texts);
        }
        co_return Json::array();
    }
    co_return co_await step->analyzer->getStringList(rule);
}

// Works like stringListOf but keeps the elements as JSON values: array operands are spliced into
// one list, and a single value is added as one element. step->replace has no effect on this path.
Task<Json> AnalyzerManager::elementsOf(SingleRule* step, QString rule) {
    if (step->analyzer->isScript()) co_return co_await step->analyzer->getElements(rule);
    if (rule.contains(QStringLiteral("&&"))) {
        Json all = Json::array();
        for (const QString& operand : operands(rule, QStringLiteral("&&"))) {
            const Json result = co_await elementsOf(step, operand);
            if (RuleValue::isEmpty(result)) continue;
            if (result.is_array())
                for (const Json& element : result) all.push_back(element);
            else
                all.push_back(result);
        }
        co_return all;
    }
    if (rule.contains(QStringLiteral("||"))) {
        for (const QString& alternative : operands(rule, QStringLiteral("||"))) {
            if (alternative.isEmpty()) continue;
            Json result = co_await elementsOf(step, alternative);
            if (!RuleValue::isEmpty(result)) co_return result;
        }
        co_return Json::array();
    }
    co_return co_await step->analyzer->getElements(rule);
}

Task<Json> AnalyzerManager::textsOf(SingleRule* step) {
    Json result = co_await stringListOf(step, step->rule);
    if (result.is_null())
        result = Json::array();
    else if (!result.is_array() && !result.is_string())
        result = textJson(RuleValue::textOf(result));
    if (step->replace.isEmpty()) co_return result;
    const auto replace = replaceSmart(step->replace);
    if (!result.is_array()) co_return textJson(replace(RuleValue::textOf(result)));
    QStringList replaced;
    for (const QString& each : RuleValue::cleanTexts(result)) {
        QString done = replace(each);
        if (!done.isEmpty()) replaced << done;
    }
    co_return listJson(replaced);
}

// Runs the steps in order. A non-empty result becomes the input of the next step; after an empty
// one the next step usually reads the last good value again. With steps A, B and C, none a script,
// where A gives [x] and B gives nothing, C reads [x].
Task<Json> AnalyzerManager::chain(QString text, Yield yield) {
    auto list = steps(text);
    // The last good value is kept apart only once the input moves on from it: a list of a million elements
    // is never copied from step to step.
    Json input = *_content;
    Json lastGood;
    bool lastGoodIsInput = true;
    // While lastGoodIsInput holds, the good value lives in input and lastGood is unused;
    // afterwards it lives in lastGood, so the checks below read it through this lambda.
    const auto good = [&]() -> const Json& { return lastGoodIsInput ? input : lastGood; };
    const auto replaceInput = [&](Json next) {
        if (lastGoodIsInput) lastGood = std::move(input);
        lastGoodIsInput = false;
        input = std::move(next);
    };
    // These flags say whether the values are still the untouched content, for which the shared
    // parsers and document may be used; other input is parsed afresh.
    bool inputIsContent = true, lastGoodIsContent = true;
    for (size_t i = 0; i < list.size(); ++i) {
        SingleRule& step = list[i];
        if (inputIsContent && pageParserNeeded(step))
            co_await makePageParser(static_cast<AnalyzerSelector*>(step.analyzer.get())->kind());
        if (inputIsContent && pageDocumentNeeded(step)) co_await makePageDocument();
        if (inputIsContent)
            parseContent(step);
        else
            step.analyzer->parse(input);
        Json result = yield == Yield::Texts ? co_await textsOf(&step) : co_await elementsOf(&step, step.rule);
        inputIsContent = false;
        const bool nextIsScript = i + 1 < list.size() && list[i + 1].analyzer->isScript();
        if (!RuleValue::isEmpty(result)) {
            input = std::move(result);
            lastGood = Json();
            lastGoodIsInput = true;
            lastGoodIsContent = false;
        } else if (list.size() == 1 || step.analyzer->isScript() ||
                   (nextIsScript && !RuleValue::isEmpty(good()) && yield == Yield::Texts)) {
            // The empty result itself goes on here: a lone step has nothing to fall back on, a
            // script's empty answer counts as an answer, and a script that follows in a text chain
            // sees the empty value.
            replaceInput(std::move(result));
        } else if (nextIsScript && RuleValue::isEmpty(good())) {
            // With nothing good to fall back on, the following script is not run and the empty
            // result ends the chain. The break skips the dispose at the foot of the loop, hence
            // the one here.
            step.analyzer->dispose();
            replaceInput(std::move(result));
            break;
        } else {
            // Puts the good value back as input. If that is the content itself, the flag follows,
            // and the next step borrows the shared parser instead of making its own.
            if (!lastGoodIsInput) input = std::move(lastGood);
            lastGood = Json();
            lastGoodIsInput = true;
            inputIsContent = lastGoodIsContent;
        }
        step.analyzer->dispose();
    }
    co_return input;
}

void AnalyzerManager::report(const QString& label, const std::exception_ptr& error) const {
    QString text;
    QString stack;
    try {
        std::rethrow_exception(error);
    } catch (const ScriptError& failure) {
        text = QString::fromUtf8(failure.what());
        stack = failure.stack();
    } catch (const std::exception& failure) {
        text = QString::fromUtf8(failure.what());
    } catch (...) {
        std::rethrow_exception(error);  // a cancellation is no evaluation error
    }
    debugLog().addError(u'[' + label + u']' + text + u'\n' + stack);
    if (_onError) _onError(u'[' + label + u']' + text);
}

Task<QString> AnalyzerManager::getString(std::optional<QString> rule, QString label) {
    if (!rule) co_return QString();
    const QString text = RuleValue::trimmedStart(*rule).toString();
    if (text.isEmpty()) co_return QString();
    // Literal text is kept and each part is evaluated by a recursive call, so with id 7
    // "/p/{{$.id}}" gives "/p/7". A part that fails reports its own error and the rest of the
    // template goes on.
    if (isTemplate(text)) {
        QString out;
        qsizetype last = 0;
        for (const auto& match : templatePart().findAll(text)) {
            out += QStringView(text).mid(last, match.start() - last);
            out += co_await getString(match.group(text, 1).toString(), label);
            last = match.end();
        }
        out += QStringView(text).mid(last);
        co_return out;
    }
    QString current;
    std::exception_ptr error;
    try {
        auto list = steps(text);
        QString lastGood;
        for (size_t i = 0; i < list.size(); ++i) {
            SingleRule& step = list[i];
            const bool script = step.analyzer->isScript();
            // A step reads the content while there is no text yet, except a script after the first
            // step, which takes the previous text even when it is empty.
            const bool content = current.isEmpty() && !(i > 0 && script);
            if (content && pageParserNeeded(step))
                co_await makePageParser(static_cast<AnalyzerSelector*>(step.analyzer.get())->kind());
            if (content && pageDocumentNeeded(step)) co_await makePageDocument();
            if (!content)
                step.analyzer->parse(textJson(current));
            else
                parseContent(step);
            const QString result = co_await stringOf(&step, step.rule);
            // A script's empty answer overwrites lastGood too, so a later plain step starts from
            // the content again.
            if (!result.isEmpty() || script) {
                current = lastGood = result;
            } else if (i + 1 == list.size()) {
                // If the last of several steps selects nothing, the last good text is the answer:
                // "a@css:b" returns the text of "a" when "b" finds none.
                current = list.size() > 1 ? lastGood : result;
            } else if (list[i + 1].analyzer->isScript() && lastGood.isEmpty()) {
                step.analyzer->dispose();
                co_return QString();
            } else {
                current = lastGood;
            }
            step.analyzer->dispose();
        }
    } catch (...) {
        error = std::current_exception();
    }
    // current changes only once a step has been evaluated, so after a failure the caller still
    // gets the text of the steps before it.
    if (error) report(label, error);
    co_return current;
}

Task<QStringList> AnalyzerManager::getStringList(std::optional<QString> rule, QString label) {
    if (!rule) co_return QStringList();
    const QString text = RuleValue::trimmedStart(*rule).toString();
    if (text.isEmpty()) co_return QStringList();
    std::exception_ptr error;
    try {
        if (isTemplate(text)) {
            // Pieces: literal texts, one text, or a list whose elements go to the texts in turn.
            std::vector<std::variant<QString, QStringList>> pieces;
            qsizetype last = 0;
            for (const auto& match : templatePart().findAll(text)) {
                pieces.emplace_back(text.mid(last, match.start() - last));
                const QStringList inner = co_await getStringList(match.group(text, 1).toString(), label);
                // A single inner text is a constant repeated in each output; an empty inner list
                // adds no piece and leaves just the literals around it.
                if (inner.size() == 1)
                    pieces.emplace_back(inner.front());
                else if (inner.size() > 1)
                    pieces.emplace_back(inner);
                last = match.end();
            }
            pieces.emplace_back(text.mid(last));
            qsizetype count = -1;
            // The shortest list sets the count, which keeps the index in range for all lists:
            // "{{a}}-{{b}}" with three and two texts gives two. Without a list, -1 becomes 1 and
            // one text comes out.
            for (const auto& piece : pieces)
                if (const auto* list = std::get_if<QStringList>(&piece))
                    count = count < 0 ? list->size() : std::min(count, list->size());
            if (count < 0) count = 1;
            QStringList out;
            for (qsizetype i = 0; i < count; ++i) {
                QString joined;
                for (const auto& piece : pieces)
                    joined += std::holds_alternative<QString>(piece) ? std::get<QString>(piece)
                                                                     : std::get<QStringList>(piece)[i];
                out << joined;
            }
            co_return out;
        }
        const Json input = co_await chain(text, Yield::Texts);
        co_return asTexts(input);
    } catch (...) {
        error = std::current_exception();
    }
    report(label, error);
    co_return QStringList();
}

// Call it only inside a catch handler, as the bare throw rethrows the exception being handled. The
// field goes in front once: a message that already starts with "[label]" passes unchanged. Types
// not named here also pass as they are.
void AnalyzerManager::rethrowInField(const QString& label) {
    const QString field = u'[' + label + u']';
    try {
        throw;
    } catch (const ScriptError& error) {
        if (QString::fromUtf8(error.what()).startsWith(field)) throw;
        throw ScriptError(field + QString::fromUtf8(error.what()), error.stack());
    } catch (const RegexError& error) {
        if (QString::fromUtf8(error.what()).startsWith(field)) throw;
        throw RegexError((field + QString::fromUtf8(error.what())).toStdString());
    } catch (const JsonText::ParseError& error) {
        if (QString::fromUtf8(error.what()).startsWith(field)) throw;
        throw JsonText::ParseError((field + QString::fromUtf8(error.what())).toStdString(), error.detail());
    }
}

Task<Json> AnalyzerManager::getElements(std::optional<QString> rule, QString label) {
    if (!rule) co_return Json::array();
    const QString text = RuleValue::trimmedStart(*rule).toString();
    if (text.isEmpty()) co_return Json::array();
    Json input;
    try {
        input = co_await chain(text, Yield::Elements);
    } catch (const std::exception&) {
        // Without a label the error goes on as it came; with one, rethrowInField always throws, so
        // the code below never sees an unfinished input.
        if (label.isEmpty()) throw;
        rethrowInField(label);
    }
    if (input.is_array()) {
        std::erase_if(input.get_ref<Json::array_t&>(), [](const Json& element) { return element.is_null(); });
        co_return input;
    }
    Json out = Json::array();
    if (!input.is_null()) out.push_back(std::move(input));
    co_return out;
}
