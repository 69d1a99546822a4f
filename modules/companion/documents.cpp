/*
 * Parses markup into trees kept behind integer handles and evaluates CSS or XPath rules against
 * them, with strings as results. A create call stores its tree in a mutex-guarded registry; a
 * select call borrows a shared reference, so a removed tree lives on until the selections using it
 * end. The CSS side also remembers elements it returned as outer markup, and a later create call
 * given exactly that markup copies the nodes instead of parsing. The registries and this memory
 * are shared by the whole process, and XPath evaluation runs under one further lock. Results of
 * both dialects are gathered under a common size limit.
 */
#include "documents.h"

#include "css_selector.h"
#include "dom.h"
#include "library.h"
#include "utils/background.h"
#include "utils/input_limits.h"
#include "xml_document.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace Companion::Documents {

namespace {

// For XML input dom stays null, and the code below uses that as the test for which kind it holds.
// Members are destroyed in reverse order, so xml goes first, while the Dom nodes that its _private
// pointers lead to still exist.
struct XPathDocument {
    std::shared_ptr<Dom> dom;  // for HTML: the tree the libxml2 document was built from
    // The tree that expressions are evaluated on, for both kinds of input.
    XmlDocument xml;
};

// A large tree takes long to free: the thread that lets go of it goes on at once, and a pool thread frees it.
constexpr std::size_t largeTree = 1 << 14;
bool isLarge(const Dom& dom) { return dom.elements().size() >= largeTree; }
// Counts the elements of the Dom only: a document parsed as XML has none and is freed on the
// calling thread whatever its size.
bool isLarge(const XPathDocument& document) { return document.dom && isLarge(*document.dom); }

// Hands out handles for shared documents. Each method holds the lock only for the map access, so
// parsing, selecting and freeing do not hold up other handles.
template <class Document>
class Registry {
public:
    std::int32_t add(std::shared_ptr<Document> document) {
        const std::lock_guard lock(_mutex);
        do {
            // Handles start at 1 and wrap from INT32_MAX back to 1, so 0 and negative numbers are
            // never given out. After a wrap the loop steps over handles still in use: with 1 and 2
            // taken, the next one is 3.
            _next = _next == INT32_MAX ? 1 : _next + 1;
        } while (_documents.count(_next));
        _documents.emplace(_next, std::move(document));
        return _next;
    }
    // Returns a second owner, not a reference into the map: another thread may remove the handle
    // while the caller still works on the tree.
    std::shared_ptr<Document> get(std::int32_t handle) {
        const std::lock_guard lock(_mutex);
        const auto it = _documents.find(handle);
        if (it == _documents.end()) throw CallError("解析器不存在: " + std::to_string(handle));
        return it->second;
    }
    // The document leaves the registry; the caller lets go of it outside the lock.
    std::shared_ptr<Document> take(std::int32_t handle) {
        const std::lock_guard lock(_mutex);
        const auto it = _documents.find(handle);
        if (it == _documents.end()) throw CallError("解析器不存在: " + std::to_string(handle));
        // Moved out before the erase, so that erasing drops an empty pointer and not perhaps the
        // last owner, which would free the whole tree under the lock.
        std::shared_ptr<Document> document = std::move(it->second);
        _documents.erase(it);
        return document;
    }

private:
    std::mutex _mutex;
    std::map<std::int32_t, std::shared_ptr<Document>> _documents;
    std::int32_t _next = 0;
};

Registry<Dom>& cssDocuments() {
    static Registry<Dom> registry;
    return registry;
}

// The elements that the last few CSS selections gave out as markup. A list's elements are parsed again one
// by one for their fields; markup found here is copied from the tree it came from instead.
class GivenElements {
public:
    // Expects markup[i] to be the outer markup of nodes[i]. That holds because apply adds exactly
    // one string per node for the outerhtml getter, while an attribute getter may skip nodes. The
    // list is built before the lock is taken, since checking and copying can take long.
    void remember(std::int32_t handle, const std::shared_ptr<Dom>& dom, const std::vector<const Node*>& nodes,
                  const std::vector<std::string>& markup) {
        auto selection = std::make_unique<Selection>();
        selection->handle = handle;
        selection->dom = dom;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (dom->reparsesAlike(nodes[i])) selection->elements.emplace_back(markup[i], nodes[i]);
        // A selection with nothing to copy must not push out one of the four that are kept.
        if (selection->elements.empty()) return;
        const std::lock_guard lock(_mutex);
        _selections.push_front(std::move(selection));
        if (_selections.size() > 4) _selections.pop_back();
    }
    // Looks through the selections from newest to oldest for exactly this string. The result is a
    // tree of its own, or nullopt when the caller has to parse.
    std::optional<Dom> copy(const std::string& markup) {
        std::shared_ptr<Dom> dom;  // keeps the node alive outside the lock
        const Node* node = nullptr;
        {
            // Needed although this looks like a read: find moves the position of its selection and
            // may build its index.
            const std::lock_guard lock(_mutex);
            for (const auto& selection : _selections) {
                node = selection->find(markup);
                if (!node) continue;
                dom = selection->dom;
                break;
            }
        }
        if (!node) return std::nullopt;
        // Copied after the lock is released; the local dom keeps the source nodes alive even if
        // the selection is dropped meanwhile.
        return Dom::copyOf(node);
    }

private:
    struct Selection;

public:
    // The selections of a document that goes; the caller lets go of them outside the lock.
    std::deque<std::unique_ptr<Selection>> forget(std::int32_t handle) {
        std::deque<std::unique_ptr<Selection>> gone;
        const std::lock_guard lock(_mutex);
        for (auto it = _selections.begin(); it != _selections.end();) {
            if ((*it)->handle == handle) {
                gone.push_back(std::move(*it));
                it = _selections.erase(it);
            } else {
                ++it;
            }
        }
        return gone;
    }

private:
    // One remembered result list. Its nodes belong to dom, so the shared pointer has to stay for
    // as long as the node pointers do.
    struct Selection {
        std::int32_t handle = 0;
        std::shared_ptr<Dom> dom;
        std::vector<std::pair<std::string, const Node*>> elements;   // in the order given out
        // The keys are views into the strings of elements, so that vector must not change once
        // this map is filled.
        std::unordered_map<std::string_view, std::size_t> byMarkup;  // made on the first lookup out of order
        // Index to try first on the next lookup; it may equal the size, which means that no guess
        // is left.
        std::size_t next = 0;

        const Node* find(const std::string& markup) {
            // Lists are mostly evaluated in order: try the element after the last one found first.
            std::size_t at = next < elements.size() && elements[next].first == markup ? next : elements.size();
            if (at == elements.size()) {
                // Filled from the back so that the first of several equal elements wins: with
                // equal markup at 0 and 2, index 2 is written first and then replaced by 0. Either
                // would do for the content, but the lower one lets the lookups that follow run on
                // in order.
                if (byMarkup.empty())
                    for (std::size_t i = elements.size(); i-- > 0;) byMarkup[elements[i].first] = i;
                const auto found = byMarkup.find(markup);
                if (found == byMarkup.end()) return nullptr;
                at = found->second;
            }
            // For markups A, B, A looked up in that order, next goes 1, 2, 3 and the map is never
            // built. A fourth lookup of A finds no guess, goes through the map to 0 and sets next
            // to 1.
            next = at + 1;
            return elements[at].second;
        }
    };
    std::mutex _mutex;
    std::deque<std::unique_ptr<Selection>> _selections;
};

GivenElements& givenElements() {
    static GivenElements given;
    return given;
}

// A hit skips the parser altogether. That is sound because remember admits only elements that pass
// reparsesAlike, whose copy equals what parsing their markup would give.
Dom domOf(const std::string& markup) {
    if (std::optional<Dom> copy = givenElements().copy(markup)) return std::move(*copy);
    return Dom::parse(markup);
}

Registry<XPathDocument>& xpathDocuments() {
    static Registry<XPathDocument> registry;
    return registry;
}

// The last "@" outside brackets, parentheses and quotes splits a rule into selector and getter.
std::size_t getterAt(const std::string& rule) {
    // Stays npos when the rule has no getter. In a[href='@x']@href the "@" at 8 is inside quotes
    // and brackets, so the result is 12, which leaves the selector a[href='@x'] and the getter
    // href.
    std::size_t at = std::string::npos;
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < rule.size(); ++i) {
        const char c = rule[i];
        if (quote) {
            // A backslash inside quotes takes the next character with it, so an escaped quote does
            // not end the string.
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[' || c == '(') {
            ++depth;
        } else if (c == ']' || c == ')') {
            // A stray closing bracket must not push the depth below zero, or a later "@" at the
            // top level would be missed.
            depth = std::max(0, depth - 1);
        } else if (c == '@' && depth == 0) {
            at = i;
        }
    }
    return at;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Returning here for blank text also means that the search from the end below always finds a
    // character.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string lower(std::string text) {
    // The cast matters: std::tolower is undefined for negative values, which the bytes of UTF-8
    // text are where char is signed.
    for (char& c : text) c = char(std::tolower(std::uint8_t(c)));
    return text;
}

bool isBareWord(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return std::isalnum(std::uint8_t(c)) || c == '-' || c == '_'; });
}

using InputLimits::largestSelection;

// Collects the results of one selection and bounds their total size in bytes. The limit covers all
// strings together, so many small results can reach it just as one large one can.
class Gathered {
public:
    void add(std::string text) {
        // Counted before the string is stored. A total of exactly largestSelection still passes;
        // one byte more throws, and the whole selection fails instead of coming back cut short.
        _total += text.size();
        if (_total > largestSelection)
            throw CallError("选择的结果超过 " + std::to_string(largestSelection >> 20) + " MiB,已中止");
        _out.push_back(std::move(text));
    }
    std::vector<std::string> take() { return std::move(_out); }

private:
    std::vector<std::string> _out;
    std::size_t _total = 0;
};

// Getter keywords match in any letter case. Another getter is an attribute name, and nodes without
// that attribute add nothing, so the result can be shorter than nodes.
std::vector<std::string> apply(const Dom& dom, const std::vector<const Node*>& nodes, const std::string& getter) {
    Gathered out;
    const std::string name = lower(getter);
    for (const Node* node : nodes) {
        if (name == "text") {
            out.add(dom.text(node));
        } else if (name == "html") {
            out.add(dom.innerMarkup(node));
        } else if (name == "outerhtml") {
            out.add(dom.outerMarkup(node));
        } else {
            // XML attribute names are case-sensitive and are looked up as written; for HTML the
            // lowercased name is used.
            const std::string key = dom.isXml() ? getter : name;
            if (const std::string* value = node->attribute(key)) out.add(*value);
        }
    }
    return out.take();
}

// What a bare getter applies to: the top elements, or the whole input when it holds none.
std::vector<const Node*> topOf(const Dom& dom) {
    std::vector<const Node*> tops;
    for (const Node* top : dom.topElements()) tops.push_back(top);
    // Input of plain text or comments only has no element to offer; the document node then lets
    // text and html still return something, while an attribute getter finds none.
    if (tops.empty()) tops.push_back(dom.root());
    return tops;
}

std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Whole numbers print without a fraction or exponent: 3.0 becomes "3". Below 1e15 the
    // conversion to int64 cannot overflow; from there on the stream takes over, and 1e15 itself
    // prints as "1e+15".
    if (value == std::floor(value) && std::fabs(value) < 1e15) return std::to_string(std::int64_t(value));
    std::ostringstream out;
    out.precision(15);
    out << value;
    return out.str();
}

std::string xmlMarkup(xmlNode* node) {
    // A copy in a document of its own declares the prefixes that the element uses.
    xmlDoc* scratch = xmlNewDoc(BAD_CAST "1.0");
    // The copy is recursive and belongs to scratch once it is set as root, so freeing scratch
    // frees it too. The original node stays where it is.
    xmlNode* copy = xmlDocCopyNode(node, scratch, 1);
    xmlDocSetRootElement(scratch, copy);
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, scratch, copy, 0, 0);
    // Copied by length into a string before the buffer that owns the bytes is freed.
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), std::size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    xmlFreeDoc(scratch);
    return out;
}

// Makes the prefixes declared anywhere in the document usable in a rule. An element comes before
// its descendants here, so when a prefix is bound twice along a branch the outer binding stays. A
// default namespace has no prefix and is passed over.
void registerPrefixes(xmlXPathContext* context, xmlDoc* doc) {
    std::vector<xmlNode*> stack{xmlDocGetRootElement(doc)};
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        // Walks a whole row of siblings and stacks only the first child of each, so the depth of
        // the document costs no recursion.
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            for (xmlNs* ns = node->nsDef; ns; ns = ns->next)
                if (ns->prefix && ns->href && !xmlXPathNsLookup(context, ns->prefix))
                    xmlXPathRegisterNs(context, ns->prefix, ns->href);
            if (node->children) stack.push_back(node->children);
        }
    }
}

// Takes the place of libxml2's default handler, which prints messages to stderr; a failed
// expression shows itself by a null result instead.
void quiet(void*, xmlError*) {}

}  // namespace

std::int32_t createCss(const std::string& markup) { return cssDocuments().add(std::make_shared<Dom>(domOf(markup))); }

std::vector<std::string> selectCss(std::int32_t handle, const std::string& ruleText) {
    const std::shared_ptr<Dom> dom = cssDocuments().get(handle);
    const std::string rule = trim(ruleText);
    if (rule.empty()) return {};
    Matcher matcher(*dom);
    // The common end of all rule forms. Only outer markup is remembered, because only that can
    // come back as the input of createCss or createXPath and stand for a node.
    const auto give = [&](const std::vector<const Node*>& nodes, const std::string& getter) {
        std::vector<std::string> out = apply(*dom, nodes, getter);
        if (lower(getter) == "outerhtml") givenElements().remember(handle, dom, nodes, out);
        return out;
    };
    const std::size_t at = getterAt(rule);
    if (at != std::string::npos) {
        const std::string selector = trim(rule.substr(0, at));
        const std::string getter = trim(rule.substr(at + 1));
        if (getter.empty()) throw CallError("CSS 规则缺少取值: " + rule);
        // A rule such as "@text" names no selector and reads from the top elements.
        if (selector.empty()) return give(topOf(*dom), getter);
        return give(matcher.select(parseSelectors(selector)), getter);
    }
    const std::string name = lower(rule);
    // Checked before the bare words, so these three are taken as getters and never as tag names.
    if (name == "text" || name == "html" || name == "outerhtml") return give(topOf(*dom), rule);
    if (isBareWord(rule)) {
        // A bare word that selects nothing is the top element's attribute of that name.
        std::vector<const Node*> found;
        found = matcher.select(parseSelectors(rule));
        // With the input <a href="x"> the rule "href" matches no element, so it is read as an
        // attribute and gives "x". A rule "a" does match and gives the element's markup.
        if (found.empty()) return give(topOf(*dom), rule);
        return give(found, "outerHtml");
    }
    return give(matcher.select(parseSelectors(rule)), "outerHtml");
}

void removeCss(std::int32_t handle) {
    std::shared_ptr<Dom> dom = cssDocuments().take(handle);
    // Remembered selections own the tree as well; without this step it would stay in memory until
    // newer selections pushed them out.
    auto selections = givenElements().forget(handle);
    // Both owners move together, so the last reference goes on the pool thread. A small tree is
    // freed right here, after both locks have been released.
    if (isLarge(*dom)) releaseLater(std::pair(std::move(dom), std::move(selections)));
}

std::int32_t createXPath(const std::string& markup) {
    auto document = std::make_shared<XPathDocument>();
    // Input that looks like XML but does not parse falls back to the HTML branch rather than
    // failing.
    std::optional<XmlDocument> xml = looksLikeXml(markup) ? XmlDocument::parse(markup) : std::nullopt;
    if (xml) {
        document->xml = std::move(*xml);
    } else {
        // The Dom is kept next to the libxml2 tree, since selectXPath writes matched elements out
        // from it.
        document->dom = std::make_shared<Dom>(domOf(markup));
        document->xml = XmlDocument::fromDom(*document->dom);
    }
    return xpathDocuments().add(std::move(document));
}

std::vector<std::string> selectXPath(std::int32_t handle, const std::string& ruleText) {
    const std::shared_ptr<XPathDocument> document = xpathDocuments().get(handle);
    const std::string rule = trim(ruleText);
    if (rule.empty()) return {};
    // libxml2's documents are not shared between threads; calls on one handle take turns.
    static std::mutex mutex;
    // The mutex is static, so calls on different handles wait for each other too. Context and
    // result are declared after the lock and are therefore freed while it is still held.
    const std::lock_guard lock(mutex);
    xmlSetStructuredErrorFunc(nullptr, &quiet);
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(document->xml.doc()),
                                                                             &xmlXPathFreeContext);
    context->opLimit = 100'000'000;  // a runaway expression ends in an error
    if (!document->dom) registerPrefixes(context.get(), document->xml.doc());
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(BAD_CAST rule.c_str(), context.get()), &xmlXPathFreeObject);
    // Reached for a syntax error and for an expression that ran into opLimit alike.
    if (!result) throw CallError("XPath 无效: " + rule);

    Gathered out;
    switch (result->type) {
        case XPATH_NODESET:
            // libxml2 may leave the set null when nothing matched; that gives an empty list, not
            // an error.
            if (!result->nodesetval) break;
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                xmlNode* node = result->nodesetval->nodeTab[i];
                switch (node->type) {
                    case XML_ELEMENT_NODE:
                        // Elements of HTML input are written by the Dom they came from, so they
                        // get HTML markup and not libxml2's XML form. An element without a link
                        // back is written by xmlMarkup.
                        if (document->dom && node->_private)
                            out.add(document->dom->outerMarkup(static_cast<const Node*>(node->_private)));
                        else
                            out.add(xmlMarkup(node));
                        break;
                    case XML_DOCUMENT_NODE:
                        out.add(document->dom ? document->dom->outerMarkup(document->dom->root())
                                              : xmlMarkup(xmlDocGetRootElement(document->xml.doc())));
                        break;
                    case XML_NAMESPACE_DECL: {
                        // Namespace nodes sit in the node table as xmlNs records behind a cast.
                        // The type field lies at the same place in both structs, which is why the
                        // switch works, but no other field may be read through node.
                        const auto* ns = reinterpret_cast<const xmlNs*>(node);
                        out.add(ns->href ? reinterpret_cast<const char*>(ns->href) : "");
                        break;
                    }
                    // Attributes, as in //a/@href, and texts give their content, not markup.
                    default: out.add(XmlDocument::content(node)); break;
                }
            }
            break;
        case XPATH_STRING: out.add(reinterpret_cast<const char*>(result->stringval)); break;
        // Expressions that compute a value give a single string: count(//a) over three links
        // yields "3".
        case XPATH_NUMBER: out.add(numberText(result->floatval)); break;
        case XPATH_BOOLEAN: out.add(result->boolval ? "true" : "false"); break;
        default: break;
    }
    return out.take();
}

void removeXPath(std::int32_t handle) {
    std::shared_ptr<XPathDocument> document = xpathDocuments().take(handle);
    if (isLarge(*document)) releaseLater(std::move(document));
}

}  // namespace Companion::Documents
