/*
 * Builds a Dom from markup, through libxml2 when it looks like XML and parses as such and through
 * gumbo otherwise, and turns nodes back into markup or plain text. The parser's own tree is copied
 * into Dom nodes and then dropped, after which index numbers the nodes and lists the elements.
 * Nesting is estimated before gumbo runs, and most walks use an explicit stack; markup recurses
 * once per level and so relies on the depth having been bounded. reparsesAlike and copyOf go
 * together: the first tells whether the second may stand in for writing an element out and parsing
 * it again.
 */
#include "dom.h"

#include "library.h"
#include "xml_document.h"

#include <gumbo.h>
#include <libxml/tree.h>
#include <array>
#include <cctype>
#include <cstddef>
#include <memory>

namespace Companion {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(std::uint8_t(x)) == std::tolower(std::uint8_t(y));
           });
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Elements without content or an end tag: checkNesting adds no level for them, and markup stops
// after their start tag in HTML.
constexpr std::array voidElements = {"area",  "base",  "br",       "col",     "embed", "hr",
                                     "img",   "input", "link",     "meta",    "param", "source",
                                     "track", "wbr",   "basefont", "bgsound", "frame", "keygen"};
// Elements whose text is not decoded by the HTML parser. markup writes it unescaped, and
// checkNesting looks for no tags inside.
constexpr std::array rawTextElements = {"script", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"};
// Elements that close an open one of their kind, so that a run of them does not nest.
constexpr std::array selfClosingRuns = {"p",  "li", "option", "optgroup", "td",    "th",    "tr",   "dd",
                                        "dt", "rb", "rt",     "rp",       "tbody", "thead", "tfoot"};
// Used by Dom::text only: these start and end on a line of their own.
constexpr std::array blockElements = {"address", "article", "aside",    "blockquote", "dd",     "details", "div",
                                      "dl",      "dt",      "fieldset", "figcaption", "figure", "footer",  "form",
                                      "h1",      "h2",      "h3",       "h4",         "h5",     "h6",      "header",
                                      "hr",      "li",      "main",     "nav",        "ol",     "p",       "pre",
                                      "section", "table",   "tr",       "ul",         "title",  "option",  "summary"};

// Elements whose start and end tags the parser, inside a template, treats the same wherever they stand.
constexpr std::array plainElements = {
    "a",    "abbr", "address", "article", "aside", "b",   "bdi",  "bdo",     "blockquote", "br",    "center", "cite",
    "code", "data", "dd",      "del",     "dfn",   "div", "dl",   "dt",      "em",         "font",  "footer", "h1",
    "h2",   "h3",   "h4",      "h5",      "h6",    "i",   "img",  "ins",     "kbd",        "label", "li",     "main",
    "mark", "nav",  "ol",      "p",       "q",     "s",   "samp", "section", "small",      "span",  "strike", "strong",
    "sub",  "sup",  "time",    "tt",      "u",     "ul",  "var",  "wbr"};
// Elements that a parser closes when one of their kind opens inside them.
constexpr std::array selfClosing = {"a", "li", "dd", "dt", "p", "h1", "h2", "h3", "h4", "h5", "h6"};
// Elements that close an open <p>.
constexpr std::array closesParagraph = {"address", "article", "aside", "blockquote", "center", "dd",      "div", "dl",
                                        "dt",      "footer",  "h1",    "h2",         "h3",     "h4",      "h5",  "h6",
                                        "li",      "main",    "nav",   "ol",         "p",      "section", "ul"};

// An exact comparison, so the name has to be in lower case already.
template <class List>
bool listed(const List& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const char* entry) { return name == entry; });
}

// Returns a view into text that is empty if no name starts at that position. The colon counts as
// part of the name, so a prefix stays attached, as in "rdf:RDF".
std::string_view tagNameAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() &&
           (std::isalnum(std::uint8_t(text[end])) || text[end] == '-' || text[end] == ':' || text[end] == '_'))
        ++end;
    return text.substr(at, end - at);
}

// Estimates how deeply the markup nests, without parsing it. Runs of elements that close each
// other, void elements and self-closed tags add nothing; raw text and comments are skipped.
void checkNesting(std::string_view text) {
    int depth = 0;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        if (text.substr(i, 4) == "<!--") {
            const std::size_t end = text.find("-->", i + 4);
            // An unclosed comment swallows the rest of the input, so nothing more can nest.
            if (end == std::string_view::npos) return;
            i = end + 3;
            continue;
        }
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        const std::size_t nameAt = i + (closing ? 2 : 1);
        // A "<" without a letter after it, as in "a < b" or before a doctype, opens no element;
        // the scan goes on one character later.
        if (nameAt >= text.size() || !std::isalpha(std::uint8_t(text[nameAt]))) {
            ++i;
            continue;
        }
        std::string name(tagNameAt(text, nameAt));
        for (char& c : name) c = char(std::tolower(std::uint8_t(c)));
        std::size_t end = nameAt + name.size();
        // A ">" inside a quoted attribute value does not end the tag, so quotes are tracked up to
        // the real end.
        char quote = 0;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (end >= text.size()) return;
        const bool selfClosed = text[end - 1] == '/';
        i = end + 1;
        if (listed(voidElements, name) || listed(selfClosingRuns, name)) continue;
        if (closing) {
            // Surplus end tags must not build up credit: </b></b><i> counts as depth 1, not -1.
            depth = std::max(0, depth - 1);
            continue;
        }
        if (selfClosed) continue;
        if (++depth > Dom::maxDepth) throw CallError("文档嵌套过深");
        // textarea and title are not raw text, since entities in them are decoded, but tags inside
        // them do not nest either.
        if (listed(rawTextElements, name) || name == "textarea" || name == "title") {
            const std::string close = "</" + name;
            std::size_t at = i;
            // Only the element's own end tag ends its text. A "</" that belongs to something else,
            // such as a string in a script, is stepped over.
            while ((at = text.find("</", at)) != std::string_view::npos &&
                   !startsWithIgnoreCase(text.substr(at), close))
                at += 2;
            if (at == std::string_view::npos) return;
            // Stops in front of the end tag, not behind it, so that the next round reads it and
            // takes the level off again.
            i = at;
        }
    }
}

// gumbo allocates many small pieces and frees them one by one; an arena frees them at once.
// gumbo leaves a fragment's quirks mode unset in its document node, one of the first pieces: the first
// block starts zeroed (no quirks), so that the same fragment always parses the same way.
class Arena {
public:
    // Sixteen times the input, held between 16 KiB and 4 MiB: 100 bytes get 16 KiB, 10 KiB get 160
    // KiB, and 1 MiB would ask for 16 MiB and gets 4 MiB.
    explicit Arena(size_t inputSize) : _firstBlock(std::clamp(inputSize * 16, size_t(16) << 10, _blockSize)) {}
    // Has the shape of gumbo's allocator callback; the userdata set in the options arrives as
    // self.
    static void* allocate(void* self, size_t size) { return static_cast<Arena*>(self)->take(size); }
    // Freeing single pieces does nothing. Everything gumbo returned stays valid until the Arena is
    // destroyed, and becomes invalid all at once then.
    static void release(void*, void*) {}

private:
    void* take(size_t size) {
        // Rounds up to a multiple of 16 so that the next piece starts aligned again: 20 becomes
        // 32, and 32 stays 32.
        size = (size + 15) & ~size_t(15);
        if (_blocks.empty()) {
            _capacity = std::max(size, _firstBlock);
            // The closing parentheses zero this block; the later blocks are left uninitialised.
            // Allocating max_align_t instead of char gives the block an alignment fit for gumbo's
            // structures.
            _blocks.emplace_back(new std::max_align_t[_capacity / sizeof(std::max_align_t) + 1]());
            _used = 0;
        } else if (_used + size > _capacity) {
            // What was left of the previous block is given up. Pieces already handed out stay in
            // place, because the vector moves only the pointers to the blocks.
            const size_t block = std::max(size, _blockSize);
            _blocks.emplace_back(new std::max_align_t[block / sizeof(std::max_align_t) + 1]);
            _capacity = _blockSize;
            _used = 0;
            if (block > _blockSize) {
                // Marks the current block as full. After a 5 MiB piece, _used and _capacity are
                // both 4 MiB, so the next piece opens a new block and cannot land inside the large
                // one.
                _used = _blockSize;  // a large piece gets a block of its own
                return _blocks.back().get();
            }
        }
        void* piece = reinterpret_cast<char*>(_blocks.back().get()) + _used;
        _used += size;
        return piece;
    }
    // Past the allocator's bound for blocks of their own, so that a large page's blocks go back to the system
    // with the parse: its tokens' pieces are many times the page.
    static constexpr size_t _blockSize = size_t(4) << 20;
    size_t _firstBlock;
    size_t _capacity = 0;
    // Owns all memory handed out. The last entry is the one that _used and _capacity describe.
    std::vector<std::unique_ptr<std::max_align_t[]>> _blocks;
    size_t _used = 0;
};

// gumbo aborts on some CDATA sections inside foreign content; a bogus comment is what HTML makes of them elsewhere.
std::string neutraliseCdata(const std::string& text) {
    std::string out = text;
    // Replaces the first "[", so "<![CDATA[" turns into "<!-CDATA[". The length does not change,
    // and 9 is the length of the opening that was just handled.
    for (std::size_t at = 0; (at = out.find("<![CDATA[", at)) != std::string::npos; at += 9) out[at + 2] = '-';
    return out;
}

// Decides between gumbo's two modes: a whole document, or a fragment. White space, byte order
// marks, comments and "<?" instructions in front are skipped in any order; one that never closes
// makes the input a fragment.
bool isDocumentMarkup(std::string_view text) {
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && std::isspace(std::uint8_t(text[i]))) ++i;
        if (text.substr(i, 3) == "\xEF\xBB\xBF") {
            i += 3;
            continue;
        }
        if (text.substr(i, 4) == "<!--") {
            const std::size_t end = text.find("-->", i);
            if (end == std::string_view::npos) return false;
            i = end + 3;
            continue;
        }
        if (text.substr(i, 2) == "<?") {
            const std::size_t end = text.find('>', i);
            if (end == std::string_view::npos) return false;
            i = end + 1;
            continue;
        }
        break;
    }
    const std::string_view rest = text.substr(i);
    return startsWithIgnoreCase(rest, "<!doctype") || startsWithIgnoreCase(rest, "<html") ||
           startsWithIgnoreCase(rest, "<head") || startsWithIgnoreCase(rest, "<body");
}

std::string elementName(const GumboElement& element) {
    // Names that gumbo knows come from its table in lower case. For others the tag is a generic
    // one, and the name has to be read from the source text.
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    GumboStringPiece piece = element.original_tag;
    // Narrows the piece from the whole tag to its name: <My-Tag x=1> leaves "My-Tag", which is
    // lowercased below. The piece points into the parsed markup, so that string must still exist.
    gumbo_tag_from_original_text(&piece);
    std::string name(piece.data ? std::string(piece.data, piece.length) : std::string());
    for (char& c : name) c = char(std::tolower(std::uint8_t(c)));
    return name;
}

// Escapes only what would be misread at that place. In an HTML attribute, a<"b" becomes
// a<&quot;b&quot;, while XML also needs the "<" as &lt;. Text keeps its quotes but has both angle
// brackets escaped.
void appendEscaped(std::string& out, std::string_view text, bool attribute, bool xml) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<':
                if (attribute && !xml)
                    out += c;
                else
                    out += "&lt;";
                break;
            case '>':
                if (attribute)
                    out += c;
                else
                    out += "&gt;";
                break;
            case '"':
                if (attribute)
                    out += "&quot;";
                else
                    out += c;
                break;
            default:
                // A no-break space is the two bytes C2 A0 in UTF-8; the second is skipped with the
                // first. XML does not predefine nbsp, so there the bytes stay as they are.
                if (!xml && c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
                    out += "&nbsp;";
                    ++i;
                } else {
                    out += c;
                }
        }
    }
}

// Leaves out the no-break space, which therefore survives the collapsing and trimming of
// TextWriter.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Collects text with collapsed white space, line feeds where the layout breaks lines.
class TextWriter {
public:
    void text(std::string_view piece, bool preformatted) {
        for (const char c : piece) {
            // White space is only noted here and written once a visible character follows. A run
            // that reaches over several text nodes thus gives one space, and none at the start of
            // a line.
            if (!preformatted && isAsciiSpace(c)) {
                _space = true;
                continue;
            }
            if (_space && !_out.empty() && _out.back() != '\n') _out += ' ';
            _space = false;
            _out += c;
        }
    }
    // Adds a line feed every time, so two <br> in a row leave an empty line.
    void lineBreak() {
        trimLineEnd();
        _out += '\n';
        _space = false;
    }
    // Adds a line feed only if the line has content. Several block edges in a row, as between
    // </p></div> and <div><p>, therefore give one break.
    void blockEdge() {
        trimLineEnd();
        if (!_out.empty() && _out.back() != '\n') _out += '\n';
        _space = false;
    }
    std::string take() {
        std::size_t first = 0;
        while (first < _out.size() && isAsciiSpace(_out[first])) ++first;
        std::size_t last = _out.size();
        while (last > first && isAsciiSpace(_out[last - 1])) --last;
        return _out.substr(first, last - first);
    }

private:
    // Collapsed spaces are never at the end of _out, as they wait in _space; what is removed here
    // comes from preformatted text.
    void trimLineEnd() {
        while (!_out.empty() && _out.back() == ' ') _out.pop_back();
    }
    std::string _out;
    // White space has been seen but not yet written.
    bool _space = false;
};

}  // namespace

// The first attribute with exactly this name wins. The pointer leads into the node and holds only
// as long as its attributes are not changed; null means absent, while an empty value gives a
// pointer to an empty string.
const std::string* Node::attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes)
        if (key == attributeName) return &value;
    return nullptr;
}

// For "dc:title" this is "title"; a name without a colon comes back whole. The view refers to
// name.
std::string_view Node::localName() const {
    const std::string_view view(name);
    const auto colon = view.find(':');
    return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

// Nodes refer to each other by address, so _nodes must be a container that leaves its elements in
// place as it grows. Only the root is added without a parent.
Node* Dom::add(Node::Type type, Node* parent) {
    Node& node = _nodes.emplace_back();
    node.type = type;
    node.parent = parent;
    if (parent) parent->children.push_back(&node);
    return &node;
}

// Three outcomes: an html element first means HTML even after a prolog, a prolog before another
// element means XML, and without a prolog only a few feed element names count as XML.
bool looksLikeXml(std::string_view text) {
    std::size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < text.size() && std::isspace(std::uint8_t(text[i]))) ++i;
    bool prolog = text.substr(i, 5) == "<?xml";
    // The first element decides: an HTML page with a prolog stays HTML.
    std::size_t at = i;
    // Looks for the first "<" followed by a letter, which passes over "<?xml" and "<!DOCTYPE".
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (at + 1 < text.size() && std::isalpha(std::uint8_t(text[at + 1]))) break;
        ++at;
    }
    if (at == std::string_view::npos) return false;
    std::string name(tagNameAt(text, at + 1));
    for (char& c : name) c = char(std::tolower(std::uint8_t(c)));
    // The prefix is dropped, so <rdf:RDF>, lowercased above, is compared as "rdf".
    const std::string local = name.substr(name.find(':') == std::string::npos ? 0 : name.find(':') + 1);
    if (local == "html") return false;
    if (prolog) return true;
    return local == "rss" || local == "feed" || local == "rdf" || local == "item" || local == "entry" ||
           local == "channel";
}

Dom Dom::parse(const std::string& text) {
    Dom dom;
    if (looksLikeXml(text)) {
        // Nothing has been added to dom before this succeeds, so after a failure the HTML branch
        // starts from an empty tree.
        if (auto xml = XmlDocument::parse(text)) {
            dom._xml = true;
            dom._root = dom.add(Node::Type::Document, nullptr);
            // Iterative copy: libxml2 bounds the depth of what it parses, but keep no recursion here either.
            std::vector<std::pair<xmlNode*, Node*>> stack;
            for (xmlNode* child = xml->doc()->children; child; child = child->next)
                stack.emplace_back(child, dom._root);
            // The stack pops from its end, so reversing puts the first child on top. Nodes are
            // then added in document order, which keeps each children list in order.
            std::reverse(stack.begin(), stack.end());
            while (!stack.empty()) {
                auto [source, parent] = stack.back();
                stack.pop_back();
                Node* node = nullptr;
                if (source->type == XML_ELEMENT_NODE) {
                    node = dom.add(Node::Type::Element, parent);
                    node->name = XmlDocument::qualifiedName(source);
                    // libxml2 keeps namespace declarations apart from attributes; the prefixed
                    // ones become xmlns: attributes again, so that markup can write them. A
                    // default namespace is not carried over.
                    for (xmlNs* ns = source->nsDef; ns; ns = ns->next)
                        if (ns->prefix && ns->href)
                            node->attributes.emplace_back(
                                std::string("xmlns:") + reinterpret_cast<const char*>(ns->prefix),
                                reinterpret_cast<const char*>(ns->href));
                    for (xmlAttr* attr = source->properties; attr; attr = attr->next)
                        node->attributes.emplace_back(XmlDocument::qualifiedName(reinterpret_cast<xmlNode*>(attr)),
                                                      XmlDocument::content(reinterpret_cast<xmlNode*>(attr)));
                    // Collected first because the sibling list runs forward only, then stacked in
                    // reverse for the same order as above.
                    std::vector<std::pair<xmlNode*, Node*>> children;
                    for (xmlNode* child = source->children; child; child = child->next)
                        children.emplace_back(child, node);
                    stack.insert(stack.end(), children.rbegin(), children.rend());
                } else if (source->type == XML_TEXT_NODE || source->type == XML_CDATA_SECTION_NODE) {
                    node = dom.add(Node::Type::Text, parent);
                    node->text = XmlDocument::content(source);
                } else if (source->type == XML_COMMENT_NODE) {
                    // Other node types, such as processing instructions, match no branch and are
                    // left out of the tree.
                    node = dom.add(Node::Type::Comment, parent);
                    node->text = XmlDocument::content(source);
                }
            }
            dom.index();
            return dom;
        }
    }

    // Has to come before gumbo, since the limit is meant to apply before a deep tree exists.
    checkNesting(text);
    const std::string markup = neutraliseCdata(text);
    // Declared after markup and before the output is made: both must outlive the walk below, which
    // reads names from the source text and strings from the arena.
    Arena arena(markup.size());
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::allocate;
    options.deallocator = &Arena::release;
    options.userdata = &arena;
    // Parse errors are not used here, so gumbo need not collect them.
    options.max_errors = 0;
    const bool document = isDocumentMarkup(markup);
    if (!document) {
        options.fragment_context = GUMBO_TAG_TEMPLATE;  // keeps <tr>, <td> and their kin
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    }
    GumboOutput* output = gumbo_parse_with_options(&options, markup.data(), markup.size());
    dom._root = dom.add(Node::Type::Document, nullptr);
    std::vector<std::pair<const GumboNode*, Node*>> stack;
    const auto pushChildren = [&](const GumboVector& children, Node* parent) {
        // Pushed from the last child to the first, so that they are popped in document order.
        for (unsigned k = children.length; k-- > 0;)
            stack.emplace_back(static_cast<const GumboNode*>(children.data[k]), parent);
    };
    if (document) {
        if (output->document->v.document.has_doctype) {
            Node* doctype = dom.add(Node::Type::Doctype, dom._root);
            // Only the name is kept; public and system identifiers are lost, and markup writes
            // <!DOCTYPE html>.
            doctype->text = output->document->v.document.name;
        }
        pushChildren(output->document->v.document.children, dom._root);
    } else {
        pushChildren(output->root->v.element.children, dom._root);  // the fragment's nodes, without its <html>
    }
    while (!stack.empty()) {
        auto [source, parent] = stack.back();
        stack.pop_back();
        switch (source->type) {
            case GUMBO_NODE_ELEMENT:
            // A template's content hangs in its children here like that of other elements.
            case GUMBO_NODE_TEMPLATE: {
                Node* node = dom.add(Node::Type::Element, parent);
                node->name = elementName(source->v.element);
                const GumboVector& attributes = source->v.element.attributes;
                for (unsigned k = 0; k < attributes.length; ++k) {
                    const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[k]);
                    node->attributes.emplace_back(attribute->name, attribute->value);
                }
                pushChildren(source->v.element.children, node);
                break;
            }
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            // White space and CDATA become ordinary text nodes; the assignment copies the string
            // out of the arena.
            case GUMBO_NODE_CDATA: dom.add(Node::Type::Text, parent)->text = source->v.text.text; break;
            case GUMBO_NODE_COMMENT: dom.add(Node::Type::Comment, parent)->text = source->v.text.text; break;
            case GUMBO_NODE_DOCUMENT: break;
        }
    }
    dom.index();
    return dom;  // the arena, and gumbo's output with it, goes here
}

// Tells whether parsing the outer markup of element would give back the same subtree. It errs
// towards false: a refusal only costs a parse, while a wrong yes would give the caller a different
// tree.
bool Dom::reparsesAlike(const Node* element) const {
    if (_xml || !element->isElement()) return false;
    const auto plainAttribute = [](const std::string& name) {
        return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
        });
    };
    // Shallow enough that the nesting check of parse can never refuse the markup.
    constexpr int maxCopyDepth = 512;
    std::vector<std::pair<const Node*, int>> stack{{element, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > maxCopyDepth) return false;
        if (node->type == Node::Type::Text) {
            // An empty text leaves no trace in the markup, so the parser could not bring it back.
            if (node->text.empty()) return false;
            continue;
        }
        if (!node->isElement() || !listed(plainElements, node->name)) return false;
        // parse neutralises CDATA openings, which markup keeps as they are inside attribute values.
        for (const auto& [key, value] : node->attributes)
            if (!plainAttribute(key) || value.find("<![CDATA[") != std::string::npos) return false;
        bool insideParagraph = false;
        // Walks up to element and no further, because what lies above is not part of the markup.
        // An li anywhere inside another li is refused, even with a ul between them.
        for (const Node* up = node; up != element;) {
            up = up->parent;
            if (listed(selfClosing, node->name) && up->name == node->name) return false;
            if (up->name == "p") insideParagraph = true;
        }
        // In <p><span><div> the div's start tag would close the paragraph, so the parsed tree
        // would differ from this one.
        if (insideParagraph && listed(closesParagraph, node->name)) return false;
        const Node* previous = nullptr;
        for (const Node* child : node->children) {
            // Adjacent texts come back as one.
            if (previous && previous->type == Node::Type::Text && child->type == Node::Type::Text) return false;
            previous = child;
            stack.emplace_back(child, depth + 1);
        }
    }
    return true;
}

// Gives the shape that parsing a fragment gives: a document node with the element as its only
// child. Names, attributes and texts are copied, so the source tree may go afterwards. _xml keeps
// its default, as in the HTML branch of parse.
Dom Dom::copyOf(const Node* element) {
    Dom dom;
    dom._root = dom.add(Node::Type::Document, nullptr);
    std::vector<std::pair<const Node*, Node*>> stack{{element, dom._root}};
    while (!stack.empty()) {
        const auto [source, parent] = stack.back();
        stack.pop_back();
        Node* node = dom.add(source->type, parent);
        node->name = source->name;
        node->attributes = source->attributes;
        node->text = source->text;
        for (auto it = source->children.rbegin(); it != source->children.rend(); ++it) stack.emplace_back(*it, node);
    }
    dom.index();
    return dom;
}

// Numbers the nodes in document order, parents before children: <a><b></b></a><i></i> gives root
// 0, a 1, b 2 and i 3. Run it once, after the last node is added, as a second run would list each
// element again.
void Dom::index() {
    int order = 0;
    std::vector<Node*> stack{_root};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        node->order = order++;
        if (node->isElement()) _elements.push_back(node);
        stack.insert(stack.end(), node->children.rbegin(), node->children.rend());
    }
}

// Texts, comments and the doctype beside the elements are left out, so the list can be empty.
std::vector<Node*> Dom::topElements() const {
    std::vector<Node*> tops;
    for (Node* child : _root->children)
        if (child->isElement()) tops.push_back(child);
    return tops;
}

// Appends to out, so one string serves the whole recursion. With outer false an element leaves out
// its own tags but its children keep theirs; for the other node types the flag changes nothing.
void Dom::markup(const Node* node, std::string& out, bool outer) const {
    switch (node->type) {
        case Node::Type::Document:
            for (const Node* child : node->children) markup(child, out, true);
            return;
        case Node::Type::Text: {
            const bool raw =
                !_xml && node->parent && node->parent->isElement() && listed(rawTextElements, node->parent->name);
            // Script and style text was never decoded when parsed, so escaping it would change it:
            // "a<b" has to stay "a<b".
            if (raw)
                out += node->text;
            else
                appendEscaped(out, node->text, false, _xml);
            return;
        }
        case Node::Type::Comment: out += "<!--" + node->text + "-->"; return;
        case Node::Type::Doctype: out += "<!DOCTYPE " + node->text + ">"; return;
        case Node::Type::Element: break;
    }
    if (outer) {
        out += '<';
        out += node->name;
        const auto attribute = [&](const std::string& key, const std::string& value) {
            out += ' ';
            out += key;
            out += "=\"";
            appendEscaped(out, value, true, _xml);
            out += '"';
        };
        for (const auto& [key, value] : node->attributes) attribute(key, value);
        if (_xml) {
            // Prefixes declared further up come along, so that the markup parses again on its own.
            for (const Node* up = node->parent; up && up->isElement(); up = up->parent)
                for (const auto& [key, value] : up->attributes)
                    if (key.rfind("xmlns:", 0) == 0 && !node->attribute(key)) attribute(key, value);
            // Only XML uses the short form; an empty HTML div is written as <div></div>, since
            // HTML gives "/>" no meaning there.
            if (node->children.empty()) {
                out += "/>";
                return;
            }
        }
        out += '>';
        if (!_xml && listed(voidElements, node->name)) return;
    }
    for (const Node* child : node->children) markup(child, out, true);
    if (outer) out += "</" + node->name + ">";
}

std::string Dom::outerMarkup(const Node* node) const {
    std::string out;
    markup(node, out, true);
    return out;
}

std::string Dom::innerMarkup(const Node* node) const {
    std::string out;
    markup(node, out, false);
    return out;
}

// <div>a<br>b</div><p>c</p> gives "a", "b" and "c" on three lines: the edges of div and p between
// b and c merge into one break, and take drops the one at the end. XML has no block elements here,
// so its texts simply run together with white space collapsed.
std::string Dom::text(const Node* node) const {
    TextWriter writer;
    struct Step {
        const Node* node;
        bool leaving;
        bool preformatted;
    };
    std::vector<Step> stack{{node, false, false}};
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        const Node* current = step.node;
        const bool block = !_xml && current->isElement() && listed(blockElements, current->name);
        // Each element is met twice, the second time after its children, to end its line.
        if (step.leaving) {
            if (block) writer.blockEdge();
            continue;
        }
        if (current->type == Node::Type::Text) {
            writer.text(current->text, step.preformatted);
            continue;
        }
        if (current->type != Node::Type::Element && current->type != Node::Type::Document) continue;
        if (!_xml && current->isElement()) {
            // This applies to the start node as well, so the text of a script element itself is
            // empty.
            if (current->name == "script" || current->name == "style" || current->name == "template") continue;
            if (current->name == "br") {
                writer.lineBreak();
                continue;
            }
        }
        if (block) writer.blockEdge();
        // Handed down to all descendants, so a span inside a pre keeps its white space too.
        const bool preformatted = step.preformatted || (!_xml && current->name == "pre");
        // Pushed before the children and therefore popped after the last of them.
        stack.push_back({current, true, preformatted});
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it)
            stack.push_back({*it, false, preformatted});
    }
    return writer.take();
}

}  // namespace Companion
