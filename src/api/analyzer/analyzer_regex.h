// The regular-expression steps: "@match:" groups, "@regex:"/":" matches, "@replace:" replacements.
#pragma once
#include "api/analyzer/analyzer.h"

#include <QStringList>

// A step that gives one text, whichever read asks for it.
class OneTextAnalyzer : public Analyzer {
public:
    Task<Json> getStringList(QString rule) override { return getString(std::move(rule)); }
    Task<Json> getElements(QString rule) override { return getString(std::move(rule)); }

protected:
    QString _content;
};

// Groups of every match, joined by two spaces: "expression@@group".
class AnalyzerMatch : public OneTextAnalyzer {
public:
    void parse(const Json& input) override;
    Task<Json> getString(QString rule) override;
};

// Whole matches; "AND" chains expressions over the previous matches, "%%" interleaves lists.
class AnalyzerRegExp : public Analyzer {
public:
    void parse(const Json& input) override;
    Task<Json> getString(QString rule) override;
    Task<Json> getStringList(QString rule) override;
    Task<Json> getElements(QString rule) override { return getStringList(std::move(rule)); }

private:
    static QStringList list(const QString& rule, const QString& text);
    static QStringList interleaved(const QString& rule, const QString& text);

    QString _content;
};

// "expression@@replacement[@@]": the replacement of the "##" suffix, with "@@" between its parts.
class AnalyzerReplace : public OneTextAnalyzer {
public:
    void parse(const Json& input) override;
    Task<Json> getString(QString rule) override;

    // parts[0] is the expression. One part removes every match; two replace every match by parts[1];
    // three or more replace only the first. "$N" takes group N.
    static QString apply(const QString& text, const QStringList& parts);
};
