#include "api/analyzer/analyzer_selector.h"

#include <nlohmann/json.hpp>

AnalyzerSelector::~AnalyzerSelector() {
    if (_released || !_parser) return;
    try {
        SelectorEngine::current().removeParser(_kind, *_parser);
    } catch (...) {
        // Already failing: the step's own error is the one reported.
    }
}

void AnalyzerSelector::parse(const Json& input) {
    _parser = SelectorEngine::current().createParser(_kind, AnalyzerInput::text(input));
}

Task<Json> AnalyzerSelector::getElements(QString rule) {
    Json list = Json::array();
    if (_parser)
        for (const QString& text : SelectorEngine::current().select(_kind, *_parser, rule))
            list.push_back(text.toStdString());
    co_return list;
}

void AnalyzerSelector::dispose() {
    if (_released) return;
    _released = true;
    if (!_parser) return;
    if (_kind == SelectorEngine::Kind::Css) {
        SelectorEngine::current().removeParser(_kind, *_parser);
        return;
    }
    try {
        SelectorEngine::current().removeParser(_kind, *_parser);
    } catch (...) {
        // Releasing an XPath parser never fails the step.
    }
}

QStringList AnalyzerSelector::selectOnce(SelectorEngine::Kind kind, const QString& markup, const QString& rule) {
    AnalyzerSelector analyzer(kind);
    analyzer.parse(Json(markup.toStdString()));
    QStringList found;
    if (analyzer._parser) found = SelectorEngine::current().select(kind, *analyzer._parser, rule);
    analyzer.dispose();
    return found;
}
