// JSONPath steps ("$", "@json:"): queries over the decoded JSON value, and "{$.path}" text templates.
#pragma once
#include "api/analyzer/analyzer.h"

#include <memory>

class AnalyzerJSonPath : public Analyzer {
public:
    AnalyzerJSonPath();
    ~AnalyzerJSonPath() override;

    void parse(const Json& input) override;
    Task<Json> getString(QString rule) override;
    Task<Json> getStringList(QString rule) override { return getElements(std::move(rule)); }
    Task<Json> getElements(QString rule) override;

    Json elements(const QString& rule) const;  // throws JsonPathError
    QString text(const QString& rule) const;

private:
    std::unique_ptr<Json> _context;
};
