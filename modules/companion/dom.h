// One tree for parsed HTML and XML, so that CSS matching, markup and text work the same on both.
#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Companion {

struct Node {
    enum class Type { Document, Element, Text, Comment, Doctype };
    Type type = Type::Element;
    std::string name;  // elements: lower case in HTML, as written (prefix included) in XML
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // text, comment and doctype content
    Node* parent = nullptr;
    std::vector<Node*> children;
    int order = 0;  // position in document order

    bool isElement() const { return type == Type::Element; }
    const std::string* attribute(std::string_view attributeName) const;
    std::string_view localName() const;
};

class Dom {
public:
    // Parses `text` as XML when it is a feed, or an element of one; otherwise as HTML5.
    static Dom parse(const std::string& text);

    const Node* root() const { return _root; }
    bool isXml() const { return _xml; }
    const std::vector<Node*>& elements() const { return _elements; }  // document order
    std::vector<Node*> topElements() const;

    std::string outerMarkup(const Node* node) const;
    std::string innerMarkup(const Node* node) const;
    // Trimmed text without script and style, a line feed for each <br> and between blocks.
    std::string text(const Node* node) const;

    Node* add(Node::Type type, Node* parent);

    // Whether parse(outerMarkup(element)) is sure to give back this element's tree: true only for HTML
    // elements of plain phrasing, block and list kinds that no parser rule would close, move or merge.
    bool reparsesAlike(const Node* element) const;
    // The tree that parse(outerMarkup(element)) gives, for an element that reparsesAlike, made by copying.
    static Dom copyOf(const Node* element);

    // Nesting beyond this is refused before parsing, so that no walk can exhaust the stack.
    static constexpr int maxDepth = 4096;

private:
    void index();
    void markup(const Node* node, std::string& out, bool outer) const;

    std::deque<Node> _nodes;
    Node* _root = nullptr;
    bool _xml = false;
    std::vector<Node*> _elements;
};

// Whether a text should be read as XML: a prolog or a feed's own element first.
bool looksLikeXml(std::string_view text);

}  // namespace Companion
