// JSONPath steps ("$", "@json:"): queries over the decoded JSON value, and "{$.path}" text templates.
#pragma once
#include "api/analyzer/analyzer.h"

#include <memory>

class AnalyzerJSonPath : public Analyzer {
public:
    AnalyzerJSonPath();
    ~AnalyzerJSonPath() override;

    void parse(const Json& input) override;
    // The document that parse makes of `input`: the value itself, the JSON that a text holds, or a list of
    // the text. Any thread may make it; useDocument then shares it without a copy.
    static std::shared_ptr<const Json> documentOf(const Json& input);
    void useDocument(std::shared_ptr<const Json> document) { _context = std::move(document); }
    Task<Json> getString(QString rule) override;
    Task<Json> getStringList(QString rule) override { return getElements(std::move(rule)); }
    Task<Json> getElements(QString rule) override;

    Json elements(const QString& rule) const;  // throws JsonPathError
    QString text(const QString& rule) const;

private:
    std::shared_ptr<const Json> _context;
};
