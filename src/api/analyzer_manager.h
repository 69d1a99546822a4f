// Evaluates rule strings (steps of CSS, XPath, JSONPath, scripts and regular expressions, with "&&", "||",
// "##" replacements and "{{}}" templates) against one content value.
#pragma once
#include "api/analyzer/analyzer.h"
#include "api/analyzer/analyzer_selector.h"
#include "model/site_rule.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class JsSession;

class AnalyzerManager {
public:
    // `session` runs the script steps; `site` gives "@server:" steps the host. Both must outlive the manager.
    AnalyzerManager(Json content, const JsSession* session, const SiteRule* site);
    ~AnalyzerManager();

    // Errors are written to the debug log under `label`; getString then gives what it had, getStringList nothing.
    Task<QString> getString(std::optional<QString> rule, QString label);
    Task<QStringList> getStringList(std::optional<QString> rule, QString label);
    // Errors reach the caller, naming the field `label` when one is given. The result is a list.
    Task<Json> getElements(std::optional<QString> rule, QString label = {});
    // Also told of each error that getString and getStringList write to the debug log, with its field's name.
    void setErrorHandler(std::function<void(const QString&)> handler) { _onError = std::move(handler); }

    struct SingleRule {
        std::unique_ptr<Analyzer> analyzer;
        QString rule;
        QString replace;
    };
    // The steps, last first.
    std::vector<SingleRule> splitRuleReversed(const QString& rule) const;
    static std::function<QString(const QString&)> replaceSmart(const QString& replace);
    // Within a catch block: raises the failure again with the field's name before its text, "[label]", as
    // the debug log writes it; of the same kind where the kind is the rule's (script, regular expression,
    // JSON). Request failures and anything else pass unchanged.
    [[noreturn]] static void rethrowInField(const QString& label);

private:
    Task<QString> stringOf(SingleRule* step, QString rule);
    Task<Json> stringListOf(SingleRule* step, QString rule);
    Task<Json> elementsOf(SingleRule* step, QString rule);
    // A step's texts: never null, a list or a text, with its "##" replacement applied.
    Task<Json> textsOf(SingleRule* step);
    enum class Yield { Texts, Elements };
    // Runs the steps of `rule` in turn, each on what the one before gave. An empty result hands on the last
    // good value; a script step after it is given the empty result itself when it yields texts.
    Task<Json> chain(QString rule, Yield yield);
    std::vector<SingleRule> steps(const QString& rule) const;
    // Readies `step` for the manager's own content: selectors share one parser of it per kind.
    void parseContent(SingleRule& step);
    // A page's parser is made beside the event loop, before parseContent takes it.
    bool pageParserNeeded(const SingleRule& step) const;
    Task<> makePageParser(AnalyzerSelector::Kind kind);
    // So is the JSON document of a long page, once for all its JSONPath steps.
    bool pageDocumentNeeded(const SingleRule& step) const;
    Task<> makePageDocument();
    void report(const QString& label, const std::exception_ptr& error) const;

    std::shared_ptr<const Json> _content;
    std::array<std::optional<int>, 2> _contentParsers;  // by AnalyzerSelector::Kind, removed with the manager
    std::shared_ptr<const Json> _contentDocument;       // the page's JSON, once a JSONPath step has read it
    const JsSession* _session;
    const SiteRule* _site;
    std::function<void(const QString&)> _onError;
};
