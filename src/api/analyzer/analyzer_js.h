// Script steps ("@js:"): the step's input becomes the script's `result`, and the script's return value the result.
#pragma once
#include "api/analyzer/analyzer.h"

class JsSession;

class AnalyzerJS : public Analyzer {
public:
    explicit AnalyzerJS(const JsSession* session) : _session(session) {}

    void parse(const Json& input) override;
    Task<Json> getString(QString rule) override { return run(std::move(rule)); }
    Task<Json> getStringList(QString rule) override { return run(std::move(rule)); }
    Task<Json> getElements(QString rule) override { return run(std::move(rule)); }
    bool isScript() const override { return true; }

    // The JSON literal that the script receives as `result`.
    const QString& content() const { return _content; }

private:
    Task<Json> run(QString rule);

    const JsSession* _session;
    QString _content;
};
