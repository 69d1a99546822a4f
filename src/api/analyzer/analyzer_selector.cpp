#include "api/analyzer/analyzer_selector.h"

#include "companion/rust_api.h"

#include <nlohmann/json.hpp>

AnalyzerSelector::~AnalyzerSelector() {
    if (_released || !_parser || _borrowed) return;
    try {
        remove();
    } catch (...) {
        // Already failing: the step's own error is the one reported.
    }
}

int AnalyzerSelector::createParser(Kind kind, const Json& input) {
    const QString text = AnalyzerInput::text(input);
    return kind == Kind::Css ? RustApi::cssCreateParser(text) : RustApi::xpathCreateParser(text);
}

void AnalyzerSelector::removeParser(Kind kind, int handle) {
    if (kind == Kind::Css)
        RustApi::cssRemoveParser(handle);
    else
        RustApi::xpathRemoveParser(handle);
}

void AnalyzerSelector::parse(const Json& input) {
    _parser = createParser(_kind, input);
    _borrowed = false;
}

void AnalyzerSelector::useParser(int handle) {
    _parser = handle;
    _borrowed = true;
}

QStringList AnalyzerSelector::select(const QString& rule) const {
    if (!_parser) return {};
    return _kind == Kind::Css ? RustApi::cssGetElements(*_parser, rule) : RustApi::xpathGetElements(*_parser, rule);
}

void AnalyzerSelector::remove() { removeParser(_kind, *_parser); }

Task<Json> AnalyzerSelector::getElements(QString rule) {
    Json list = Json::array();
    for (const QString& text : select(rule)) list.push_back(text.toStdString());
    co_return list;
}

void AnalyzerSelector::dispose() {
    if (_released) return;
    _released = true;
    if (!_parser || _borrowed) return;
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
