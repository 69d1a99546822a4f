// "@server:" steps: a text that matches the step's expression is served by the local text server.
#pragma once
#include "api/analyzer/analyzer.h"
#include "model/site_rule.h"

class AnalyzerMServer : public Analyzer {
public:
    explicit AnalyzerMServer(const SiteRule* site) : _site(site) {}

    void parse(const Json& input) override;
    Task<Json> getString(QString rule) override { return getStringList(std::move(rule)); }
    Task<Json> getStringList(QString rule) override;
    Task<Json> getElements(QString rule) override { return getStringList(std::move(rule)); }

    // An address that begins with "//" takes the scheme of `base` ("http:" when it has none).
    static QString fixUrl(const QString& url, const QString& base);

private:
    const SiteRule* _site;
    QString _url;
};
