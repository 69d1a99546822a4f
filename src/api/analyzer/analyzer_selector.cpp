#include "api/analyzer/analyzer_selector.h"

#include "companion/rust_api.h"

#include <nlohmann/json.hpp>

AnalyzerSelector::~AnalyzerSelector() {
    if (_released || !_parser) return;
    try {
        remove();
    } catch (...) {
        // Already failing: the step's own error is the one reported.
    }
}

void AnalyzerSelector::parse(const Json& input) {
    const QString text = AnalyzerInput::text(input);
    _parser = _kind == Kind::Css ? RustApi::cssCreateParser(text) : RustApi::xpathCreateParser(text);
}

QStringList AnalyzerSelector::select(const QString& rule) const {
    if (!_parser) return {};
    return _kind == Kind::Css ? RustApi::cssGetElements(*_parser, rule) : RustApi::xpathGetElements(*_parser, rule);
}

void AnalyzerSelector::remove() {
    if (_kind == Kind::Css)
        RustApi::cssRemoveParser(*_parser);
    else
        RustApi::xpathRemoveParser(*_parser);
}

Task<Json> AnalyzerSelector::getElements(QString rule) {
    Json list = Json::array();
    for (const QString& text : select(rule)) list.push_back(text.toStdString());
    co_return list;
}

void AnalyzerSelector::dispose() {
    if (_released) return;
    _released = true;
    if (!_parser) return;
    if (_kind == Kind::Css) {
        remove();
        return;
    }
    try {
        remove();
    } catch (...) {
        // Releasing an XPath parser never fails the step.
    }
}

QStringList AnalyzerSelector::selectOnce(Kind kind, const QString& markup, const QString& rule) {
    AnalyzerSelector analyzer(kind);
    analyzer.parse(Json(markup.toStdString()));
    QStringList found = analyzer.select(rule);
    analyzer.dispose();
    return found;
}
