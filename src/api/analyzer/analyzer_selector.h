// The CSS and XPath steps: one parser of the companion library per step, removed once.
#pragma once
#include "api/analyzer/analyzer.h"

#include <QStringList>
#include <optional>

class AnalyzerSelector : public Analyzer {
public:
    enum class Kind { Css, XPath };

    explicit AnalyzerSelector(Kind kind) : _kind(kind) {}
    ~AnalyzerSelector() override;  // a parser left by a failed step is removed here

    void parse(const Json& input) override;
    // Selects from a parser that the caller made with createParser and removes itself; dispose leaves it.
    // `large`: the parser holds a page, whose selections run beside the event loop.
    void useParser(int handle, bool large = false);
    static int createParser(Kind kind, const Json& input);
    // Markup at least this long is parsed and selected beside the event loop; shorter is quicker in place.
    static constexpr qsizetype largeInput = qsizetype(1) << 16;
    static bool isLarge(const Json& input);
    static void removeParser(Kind kind, int handle);
    Kind kind() const { return _kind; }
    Task<Json> getString(QString rule) override { return getElements(std::move(rule)); }
    Task<Json> getStringList(QString rule) override { return getElements(std::move(rule)); }
    Task<Json> getElements(QString rule) override;
    void dispose() override;

    // One selection with a parser of its own, as the script commands make it.
    static QStringList selectOnce(Kind kind, const QString& markup, const QString& rule);

private:
    QStringList select(const QString& rule) const;
    void remove();

    Kind _kind;
    std::optional<int> _parser;
    bool _borrowed = false;
    bool _large = false;
};

class AnalyzerHtml : public AnalyzerSelector {
public:
    AnalyzerHtml() : AnalyzerSelector(Kind::Css) {}
};

class AnalyzerXPath : public AnalyzerSelector {
public:
    AnalyzerXPath() : AnalyzerSelector(Kind::XPath) {}
};
