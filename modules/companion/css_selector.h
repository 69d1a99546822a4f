// CSS level 3 selectors with :is(), :not(), :has() and :contains(), parsed once and matched on a Dom.
#pragma once
#include "dom.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Companion {

struct SelectorList;

struct AttributeTest {
    std::string name;
    char op = 0;  // 0 present; '=' equal; '~' word; '|' prefix-; '^' starts; '$' ends; '*' contains
    std::string value;
    bool ignoreCase = false;
};

struct PseudoClass {
    enum class Kind {
        Root,
        Empty,
        FirstChild,
        LastChild,
        OnlyChild,
        FirstOfType,
        LastOfType,
        OnlyOfType,
        NthChild,
        NthLastChild,
        NthOfType,
        NthLastOfType,
        Not,
        Is,
        Has,
        Contains,
        Checked,
        Disabled,
        Enabled,
    };
    Kind kind = Kind::Root;
    int a = 0, b = 0;                         // an+b
    std::shared_ptr<SelectorList> selectors;  // :not, :is, :has, and "of S" of :nth-child
    std::string text;                         // :contains
};

struct Compound {
    std::string type;  // empty: any element
    std::vector<std::string> ids, classes;
    std::vector<AttributeTest> attributes;
    std::vector<PseudoClass> pseudos;
};

struct ComplexSelector {
    std::vector<Compound> compounds;
    std::vector<char> combinators;  // between compounds i and i+1: ' ', '>', '+', '~'
    char leading = ' ';             // relative selectors of :has(): how the first compound relates to the anchor
};

struct SelectorList {
    std::vector<ComplexSelector> selectors;
};

// Throws CallError for a selector that is not valid in this dialect.
SelectorList parseSelectors(std::string_view text, bool relative = false);

class Matcher {
public:
    explicit Matcher(const Dom& dom) : _dom(dom) {}
    bool matches(const Node* element, const SelectorList& list);
    // Every element that matches, in document order, each once.
    std::vector<const Node*> select(const SelectorList& list);

private:
    bool matchesComplex(const Node* element, const ComplexSelector& selector, int index);
    bool matchesCompound(const Node* element, const Compound& compound);
    bool matchesPseudo(const Node* element, const PseudoClass& pseudo);
    bool hasRelative(const Node* anchor, const ComplexSelector& selector);
    bool sameName(std::string_view a, std::string_view b) const;

    const Dom& _dom;
    std::unordered_map<const ComplexSelector*, std::vector<signed char>> _memo;
};

}  // namespace Companion
