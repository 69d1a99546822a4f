// The CSS and XPath analyzers: one parser of the companion library per step, removed once.
#pragma once
#include "api/analyzer/analyzer.h"
#include "api/selector_engine.h"

#include <optional>

class AnalyzerSelector : public Analyzer {
public:
    explicit AnalyzerSelector(SelectorEngine::Kind kind) : _kind(kind) {}
    ~AnalyzerSelector() override;  // a parser left by a failed step is removed here

    void parse(const Json& input) override;
    Task<Json> getString(QString rule) override { return getElements(std::move(rule)); }
    Task<Json> getStringList(QString rule) override { return getElements(std::move(rule)); }
    Task<Json> getElements(QString rule) override;
    void dispose() override;

    // One selection with a parser of its own, as the script commands make it.
    static QStringList selectOnce(SelectorEngine::Kind kind, const QString& markup, const QString& rule);

private:
    SelectorEngine::Kind _kind;
    std::optional<int> _parser;
};

class AnalyzerHtml : public AnalyzerSelector {
public:
    AnalyzerHtml() : AnalyzerSelector(SelectorEngine::Kind::Css) {}
};

class AnalyzerXPath : public AnalyzerSelector {
public:
    AnalyzerXPath() : AnalyzerSelector(SelectorEngine::Kind::XPath) {}
};
