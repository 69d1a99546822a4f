#include "css_selector.h"

#include "library.h"

#include <cctype>

namespace Companion {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(std::uint8_t(c)));
    return out;
}

bool isNameChar(char c) { return std::isalnum(std::uint8_t(c)) || c == '-' || c == '_' || std::uint8_t(c) >= 0x80; }

[[noreturn]] void invalid(std::string_view text) { throw CallError("CSS 选择器无效: " + std::string(text)); }

class Parser {
public:
    Parser(std::string_view text, int depth) : _text(text), _depth(depth) {
        if (depth > 32) invalid(text);
    }

    SelectorList list(bool relative, char terminator) {
        SelectorList result;
        while (true) {
            spaces();
            result.selectors.push_back(complex(relative));
            spaces();
            if (at() == ',') {
                ++_at;
                continue;
            }
            if (terminator ? at() == terminator : done()) break;
            invalid(_text);
        }
        return result;
    }

    bool done() const { return _at >= _text.size(); }
    std::size_t position() const { return _at; }

private:
    char at(std::size_t ahead = 0) const { return _at + ahead < _text.size() ? _text[_at + ahead] : '\0'; }

    void spaces() {
        while (!done() && std::isspace(std::uint8_t(at()))) ++_at;
    }

    ComplexSelector complex(bool relative) {
        ComplexSelector selector;
        if (relative && (at() == '>' || at() == '+' || at() == '~')) {
            selector.leading = at();
            ++_at;
            spaces();
        }
        selector.compounds.push_back(compound());
        while (true) {
            const std::size_t before = _at;
            spaces();
            char combinator = ' ';
            if (at() == '>' || at() == '+' || at() == '~') {
                combinator = at();
                ++_at;
                spaces();
            } else if (_at == before || done() || at() == ',' || at() == ')') {
                _at = before;
                break;
            }
            selector.combinators.push_back(combinator);
            selector.compounds.push_back(compound());
        }
        return selector;
    }

    std::string identifier() {
        std::string out;
        while (!done()) {
            const char c = at();
            if (c == '\\') {
                ++_at;
                if (done()) invalid(_text);
                if (std::isxdigit(std::uint8_t(at()))) {
                    std::uint32_t code = 0;
                    for (int k = 0; k < 6 && std::isxdigit(std::uint8_t(at())); ++k, ++_at)
                        code = code * 16 + std::uint32_t(std::stoi(std::string(1, at()), nullptr, 16));
                    if (std::isspace(std::uint8_t(at()))) ++_at;
                    appendUtf8(out, code);
                } else {
                    out += at();
                    ++_at;
                }
            } else if (isNameChar(c)) {
                out += c;
                ++_at;
            } else {
                break;
            }
        }
        return out;
    }

    static void appendUtf8(std::string& out, std::uint32_t code) {
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) code = 0xfffd;
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xc0 | (code >> 6));
            out += char(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += char(0xe0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        } else {
            out += char(0xf0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3f));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        }
    }

    std::string quotedOrWord(char terminator) {
        spaces();
        if (at() == '"' || at() == '\'') {
            const char quote = at();
            ++_at;
            std::string out;
            while (!done() && at() != quote) {
                if (at() == '\\' && _at + 1 < _text.size()) ++_at;
                out += at();
                ++_at;
            }
            if (done()) invalid(_text);
            ++_at;
            spaces();
            return out;
        }
        std::string out;
        while (!done() && at() != terminator) out += _text[_at++];
        while (!out.empty() && std::isspace(std::uint8_t(out.back()))) out.pop_back();
        return out;
    }

    Compound compound() {
        Compound result;
        bool any = false;
        if (at() == '*') {
            ++_at;
            any = true;
        } else if (isNameChar(at()) || at() == '\\') {
            result.type = identifier();
            any = true;
        }
        if (at() == '|' && at(1) != '=') {  // prefix|name: the prefix is part of an XML name
            ++_at;
            const std::string local = at() == '*' ? (++_at, std::string()) : identifier();
            if (local.empty())
                result.type.clear();
            else
                result.type = result.type.empty() ? local : result.type + ":" + local;
        }
        while (!done()) {
            const char c = at();
            if (c == '#') {
                ++_at;
                const std::string id = identifier();
                if (id.empty()) invalid(_text);
                result.ids.push_back(id);
            } else if (c == '.') {
                ++_at;
                const std::string name = identifier();
                if (name.empty()) invalid(_text);
                result.classes.push_back(name);
            } else if (c == '[') {
                ++_at;
                result.attributes.push_back(attribute());
            } else if (c == ':') {
                ++_at;
                if (at() == ':') invalid(_text);  // pseudo-elements select nothing that has markup
                result.pseudos.push_back(pseudo());
            } else {
                break;
            }
            any = true;
        }
        if (!any) invalid(_text);
        return result;
    }

    AttributeTest attribute() {
        AttributeTest test;
        spaces();
        test.name = identifier();
        if (at() == '|' && at(1) != '=') {
            ++_at;
            test.name += ":" + identifier();
        }
        if (test.name.empty()) invalid(_text);
        spaces();
        if (at() == ']') {
            ++_at;
            return test;
        }
        if (at() == '=') {
            test.op = '=';
            ++_at;
        } else if (std::string_view("~|^$*").find(at()) != std::string_view::npos && at() && at(1) == '=') {
            test.op = at();
            _at += 2;
        } else {
            invalid(_text);
        }
        spaces();
        if (at() == '"' || at() == '\'') {
            test.value = quotedOrWord(']');
        } else {
            test.value = identifier();
            spaces();
        }
        if (at() == 'i' || at() == 'I' || at() == 's' || at() == 'S') {
            test.ignoreCase = at() == 'i' || at() == 'I';
            ++_at;
            spaces();
        }
        if (at() != ']') invalid(_text);
        ++_at;
        return test;
    }

    std::shared_ptr<SelectorList> nested(bool relative) {
        Parser inner(_text.substr(_at), _depth + 1);
        auto list = std::make_shared<SelectorList>(inner.list(relative, ')'));
        _at += inner.position();
        return list;
    }

    void nth(PseudoClass& pseudo, bool allowOf) {
        spaces();
        std::string expression;
        while (!done() && at() != ')') {
            const bool of = allowOf && lower(_text.substr(_at, 2)) == "of" && !expression.empty() &&
                            std::isspace(std::uint8_t(expression.back())) && std::isspace(std::uint8_t(at(2)));
            if (of) break;
            expression += _text[_at++];
        }
        std::string compact;
        for (const char c : lower(expression))
            if (!std::isspace(std::uint8_t(c))) compact += c;
        if (compact == "odd") {
            pseudo.a = 2, pseudo.b = 1;
        } else if (compact == "even") {
            pseudo.a = 2, pseudo.b = 0;
        } else {
            const auto n = compact.find('n');
            try {
                if (n == std::string::npos) {
                    std::size_t used = 0;
                    pseudo.b = std::stoi(compact, &used);
                    if (used != compact.size()) invalid(_text);
                } else {
                    const std::string a = compact.substr(0, n), b = compact.substr(n + 1);
                    pseudo.a = a.empty() || a == "+" ? 1 : a == "-" ? -1 : std::stoi(a);
                    if (!b.empty()) {
                        if (b[0] != '+' && b[0] != '-') invalid(_text);
                        std::size_t used = 0;
                        pseudo.b = std::stoi(b, &used);
                        if (used != b.size()) invalid(_text);
                    }
                }
            } catch (const std::logic_error&) {
                invalid(_text);
            }
        }
        spaces();
        if (allowOf && lower(_text.substr(_at, 2)) == "of") {
            _at += 2;
            pseudo.selectors = nested(false);
        }
    }

    PseudoClass pseudo() {
        using Kind = PseudoClass::Kind;
        const std::string name = lower(identifier());
        PseudoClass pseudo;
        static const std::pair<const char*, Kind> simple[] = {
            {"root", Kind::Root},
            {"empty", Kind::Empty},
            {"first-child", Kind::FirstChild},
            {"last-child", Kind::LastChild},
            {"only-child", Kind::OnlyChild},
            {"first-of-type", Kind::FirstOfType},
            {"last-of-type", Kind::LastOfType},
            {"only-of-type", Kind::OnlyOfType},
            {"checked", Kind::Checked},
            {"disabled", Kind::Disabled},
            {"enabled", Kind::Enabled},
        };
        for (const auto& [key, kind] : simple) {
            if (name == key) {
                if (at() == '(') invalid(_text);
                pseudo.kind = kind;
                return pseudo;
            }
        }
        static const std::pair<const char*, Kind> functional[] = {
            {"nth-child", Kind::NthChild},
            {"nth-last-child", Kind::NthLastChild},
            {"nth-of-type", Kind::NthOfType},
            {"nth-last-of-type", Kind::NthLastOfType},
            {"not", Kind::Not},
            {"is", Kind::Is},
            {"where", Kind::Is},
            {"matches", Kind::Is},
            {"has", Kind::Has},
            {"contains", Kind::Contains},
        };
        for (const auto& [key, kind] : functional) {
            if (name != key) continue;
            if (at() != '(') invalid(_text);
            ++_at;
            pseudo.kind = kind;
            switch (kind) {
                case Kind::Not:
                case Kind::Is: pseudo.selectors = nested(false); break;
                case Kind::Has: pseudo.selectors = nested(true); break;
                case Kind::Contains: pseudo.text = quotedOrWord(')'); break;
                default: nth(pseudo, kind == Kind::NthChild || kind == Kind::NthLastChild); break;
            }
            if (at() != ')') invalid(_text);
            ++_at;
            return pseudo;
        }
        invalid(_text);
    }

    std::string_view _text;
    int _depth;
    std::size_t _at = 0;
};

bool nthMatches(int a, int b, int position) {  // position counts from 1
    if (a == 0) return position == b;
    const int diff = position - b;
    return diff % a == 0 && diff / a >= 0;
}

bool containsWord(std::string_view list, std::string_view word) {
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && std::isspace(std::uint8_t(list[i]))) ++i;
        std::size_t end = i;
        while (end < list.size() && !std::isspace(std::uint8_t(list[end]))) ++end;
        if (end > i && list.substr(i, end - i) == word) return true;
        i = end;
    }
    return false;
}

}  // namespace

SelectorList parseSelectors(std::string_view text, bool relative) {
    Parser parser(text, 0);
    return parser.list(relative, 0);
}

bool Matcher::sameName(std::string_view a, std::string_view b) const {
    if (_dom.isXml()) return a == b;
    return a.size() == b.size() && lower(a) == lower(b);
}

bool Matcher::matches(const Node* element, const SelectorList& list) {
    for (const auto& selector : list.selectors)
        if (matchesComplex(element, selector, int(selector.compounds.size()) - 1)) return true;
    return false;
}

std::vector<const Node*> Matcher::select(const SelectorList& list) {
    std::vector<const Node*> result;
    for (const Node* element : _dom.elements())
        if (matches(element, list)) result.push_back(element);
    return result;
}

bool Matcher::matchesComplex(const Node* element, const ComplexSelector& selector, int index) {
    auto& memo = _memo[&selector];
    const std::size_t stride = selector.compounds.size();
    const std::size_t slot = std::size_t(element->order) * stride + std::size_t(index);
    if (memo.size() <= slot) memo.resize(std::size_t(element->order + 1) * stride + stride, -1);
    if (memo[slot] >= 0) return memo[slot];

    bool result = matchesCompound(element, selector.compounds[std::size_t(index)]);
    if (result && index > 0) {
        const char combinator = selector.combinators[std::size_t(index - 1)];
        result = false;
        if (combinator == ' ' || combinator == '>') {
            for (const Node* up = element->parent; up && up->isElement(); up = up->parent) {
                if (matchesComplex(up, selector, index - 1)) {
                    result = true;
                    break;
                }
                if (combinator == '>') break;
            }
        } else {
            const auto& siblings = element->parent->children;
            auto it = std::find(siblings.begin(), siblings.end(), element);
            while (it != siblings.begin()) {
                --it;
                if (!(*it)->isElement()) continue;
                if (matchesComplex(*it, selector, index - 1)) {
                    result = true;
                    break;
                }
                if (combinator == '+') break;
            }
        }
    }
    _memo[&selector][slot] = static_cast<signed char>(result);
    return result;
}

bool Matcher::matchesCompound(const Node* element, const Compound& compound) {
    if (!compound.type.empty()) {
        const bool qualified = compound.type.find(':') != std::string::npos;
        if (!sameName(compound.type, qualified ? std::string_view(element->name) : element->localName())) return false;
    }
    for (const auto& id : compound.ids) {
        const std::string* value = element->attribute("id");
        if (!value || *value != id) return false;
    }
    for (const auto& name : compound.classes) {
        const std::string* value = element->attribute("class");
        if (!value || !containsWord(*value, name)) return false;
    }
    for (const auto& test : compound.attributes) {
        const std::string* found = nullptr;
        for (const auto& [key, value] : element->attributes)
            if (sameName(key, test.name)) found = &value;
        if (!found) return false;
        const std::string value = test.ignoreCase ? lower(*found) : *found;
        const std::string wanted = test.ignoreCase ? lower(test.value) : test.value;
        bool ok = true;
        switch (test.op) {
            case 0: break;
            case '=': ok = value == wanted; break;
            case '~': ok = !wanted.empty() && containsWord(value, wanted); break;
            case '|': ok = value == wanted || value.rfind(wanted + "-", 0) == 0; break;
            case '^': ok = !wanted.empty() && value.rfind(wanted, 0) == 0; break;
            case '$':
                ok = !wanted.empty() && value.size() >= wanted.size() &&
                     value.compare(value.size() - wanted.size(), wanted.size(), wanted) == 0;
                break;
            case '*': ok = !wanted.empty() && value.find(wanted) != std::string::npos; break;
            default: break;
        }
        if (!ok) return false;
    }
    for (const auto& pseudo : compound.pseudos)
        if (!matchesPseudo(element, pseudo)) return false;
    return true;
}

bool Matcher::matchesPseudo(const Node* element, const PseudoClass& pseudo) {
    using Kind = PseudoClass::Kind;
    const auto siblings = [&] {
        std::vector<const Node*> list;
        for (const Node* child : element->parent->children)
            if (child->isElement()) list.push_back(child);
        return list;
    };
    const auto position = [&](bool ofType, bool fromEnd, const SelectorList* of) {
        std::vector<const Node*> list;
        for (const Node* sibling : siblings())
            if ((!ofType || sameName(sibling->name, element->name)) && (!of || matches(sibling, *of)))
                list.push_back(sibling);
        const auto it = std::find(list.begin(), list.end(), element);
        if (it == list.end()) return 0;
        const int index = int(it - list.begin()) + 1;
        return fromEnd ? int(list.size()) - index + 1 : index;
    };
    switch (pseudo.kind) {
        case Kind::Root: return element->parent && element->parent->type == Node::Type::Document;
        case Kind::Empty:
            return std::none_of(element->children.begin(), element->children.end(), [](const Node* child) {
                return child->isElement() || (child->type == Node::Type::Text && !child->text.empty());
            });
        case Kind::FirstChild: return position(false, false, nullptr) == 1;
        case Kind::LastChild: return position(false, true, nullptr) == 1;
        case Kind::OnlyChild: return siblings().size() == 1;
        case Kind::FirstOfType: return position(true, false, nullptr) == 1;
        case Kind::LastOfType: return position(true, true, nullptr) == 1;
        case Kind::OnlyOfType: return position(true, false, nullptr) == 1 && position(true, true, nullptr) == 1;
        case Kind::NthChild: return nthMatches(pseudo.a, pseudo.b, position(false, false, pseudo.selectors.get()));
        case Kind::NthLastChild: return nthMatches(pseudo.a, pseudo.b, position(false, true, pseudo.selectors.get()));
        case Kind::NthOfType: return nthMatches(pseudo.a, pseudo.b, position(true, false, nullptr));
        case Kind::NthLastOfType: return nthMatches(pseudo.a, pseudo.b, position(true, true, nullptr));
        case Kind::Not: return !matches(element, *pseudo.selectors);
        case Kind::Is: return matches(element, *pseudo.selectors);
        case Kind::Has:
            for (const auto& selector : pseudo.selectors->selectors)
                if (hasRelative(element, selector)) return true;
            return false;
        case Kind::Contains: return _dom.text(element).find(pseudo.text) != std::string::npos;
        case Kind::Checked:
            return element->attribute("checked") ||
                   (sameName(element->name, "option") && element->attribute("selected"));
        case Kind::Disabled: return element->attribute("disabled") != nullptr;
        case Kind::Enabled: {
            static const char* forms[] = {"button", "input", "select", "textarea", "option", "optgroup", "fieldset"};
            const bool form = std::any_of(std::begin(forms), std::end(forms),
                                          [&](const char* name) { return sameName(element->name, name); });
            return form && !element->attribute("disabled");
        }
    }
    return false;
}

// Walks from the anchor to the right: the set of elements that the compounds so far reach.
bool Matcher::hasRelative(const Node* anchor, const ComplexSelector& selector) {
    std::vector<const Node*> reached{anchor};
    for (std::size_t i = 0; i < selector.compounds.size() && !reached.empty(); ++i) {
        const char combinator = i == 0 ? selector.leading : selector.combinators[i - 1];
        std::vector<const Node*> next;
        std::vector<bool> seen;
        const auto consider = [&](const Node* candidate) {
            if (seen.size() <= std::size_t(candidate->order)) seen.resize(std::size_t(candidate->order) + 1);
            if (seen[std::size_t(candidate->order)]) return;
            seen[std::size_t(candidate->order)] = true;
            if (matchesCompound(candidate, selector.compounds[i])) next.push_back(candidate);
        };
        for (const Node* from : reached) {
            if (combinator == ' ' || combinator == '>') {
                std::vector<const Node*> stack(from->children.rbegin(), from->children.rend());
                while (!stack.empty()) {
                    const Node* node = stack.back();
                    stack.pop_back();
                    if (!node->isElement()) continue;
                    consider(node);
                    if (combinator == ' ') stack.insert(stack.end(), node->children.rbegin(), node->children.rend());
                }
            } else if (from->parent) {
                const auto& siblings = from->parent->children;
                auto it = std::find(siblings.begin(), siblings.end(), from);
                for (++it; it != siblings.end(); ++it) {
                    if (!(*it)->isElement()) continue;
                    consider(*it);
                    if (combinator == '+') break;
                }
            }
        }
        reached = std::move(next);
    }
    return !reached.empty();
}

}  // namespace Companion
