/*
 * Selects elements from markup through a parser handle of the companion library. A step either
 * makes its own handle in parse and gives it back in dispose, or borrows one through useParser and
 * leaves it alone. Large inputs are selected in the background, small ones in place.
 */
#include "api/analyzer/analyzer_selector.h"

#include "companion/rust_api.h"
#include "utils/background.h"

#include <nlohmann/json.hpp>

AnalyzerSelector::~AnalyzerSelector() {
    // _released is checked as well as _parser, since dispose leaves the handle stored in _parser.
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

// The length counts UTF-8 bytes, and a value that is not a string counts as small.
bool AnalyzerSelector::isLarge(const Json& input) {
    return input.is_string() && qsizetype(input.get_ref<const std::string&>().size()) >= largeInput;
}

void AnalyzerSelector::parse(const Json& input) {
    _parser = createParser(_kind, input);
    _borrowed = false;
    _large = isLarge(input);
}

void AnalyzerSelector::useParser(int handle, bool large) {
    _parser = handle;
    _borrowed = true;
    _large = large;
}

namespace {
QStringList selectWith(AnalyzerSelector::Kind kind, int handle, const QString& rule) {
    return kind == AnalyzerSelector::Kind::Css ? RustApi::cssGetElements(handle, rule)
                                               : RustApi::xpathGetElements(handle, rule);
}

Json listOf(const QStringList& texts) {
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(size_t(texts.size()));
    for (const QString& text : texts) list.push_back(text.toStdString());
    return list;
}
}  // namespace

QStringList AnalyzerSelector::select(const QString& rule) const {
    if (!_parser) return {};
    return selectWith(_kind, *_parser, rule);
}

void AnalyzerSelector::remove() { removeParser(_kind, *_parser); }

Task<Json> AnalyzerSelector::getElements(QString rule) {
    if (!_parser) co_return Json::array();
    if (!_large) co_return listOf(select(rule));
    // The library's parsers may be used from any thread; a page's selection, and its list, leave the loop.
    co_return co_await inBackground(
        [kind = _kind, handle = *_parser, rule] { return listOf(selectWith(kind, handle, rule)); });
}

void AnalyzerSelector::dispose() {
    if (_released) return;
    // Set before the removal, so that a throwing remove is not tried a second time by the
    // destructor.
    _released = true;
    if (!_parser || _borrowed) return;
    // An error in removing a CSS parser reaches the caller; the XPath branch below swallows it.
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
    // If select throws, dispose is skipped and the destructor of the local analyzer removes the
    // parser.
    QStringList found = analyzer.select(rule);
    analyzer.dispose();
    return found;
}
