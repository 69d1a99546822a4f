#include "xml_document.h"

#include "dom.h"

#include <libxml/parser.h>

namespace Companion {

namespace {

void dropDefaultNamespace(xmlNode* node) {
    std::vector<xmlNode*> stack{node};
    while (!stack.empty()) {
        xmlNode* current = stack.back();
        stack.pop_back();
        for (; current; current = current->next) {
            if (current->type != XML_ELEMENT_NODE) continue;
            if (current->ns && !current->ns->prefix) current->ns = nullptr;
            if (current->children) stack.push_back(current->children);
        }
    }
}

void quiet(void*, const char*, ...) {}

}  // namespace

std::optional<XmlDocument> XmlDocument::parse(const std::string& text) {
    xmlSetGenericErrorFunc(nullptr, &quiet);
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) return std::nullopt;
    context->sax->entityDecl = nullptr;  // declared entities stay undeclared: no expansion, nothing external
    context->sax->externalSubset = nullptr;
    xmlDoc* doc =
        xmlCtxtReadMemory(context, text.data(), int(std::min<std::size_t>(text.size(), INT32_MAX)), nullptr, "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool wellFormed = context->wellFormed;
    xmlFreeParserCtxt(context);
    if (!doc) return std::nullopt;
    XmlDocument result;
    result._doc.reset(doc, Free());
    if (!wellFormed || !xmlDocGetRootElement(doc)) return std::nullopt;
    dropDefaultNamespace(doc->children);
    return result;
}

XmlDocument XmlDocument::fromDom(const Dom& dom) {
    XmlDocument result;
    result._doc.reset(xmlNewDoc(BAD_CAST "1.0"), Free());
    xmlDoc* doc = result._doc.get();
    std::vector<std::pair<const Node*, xmlNode*>> stack;
    const Node* root = dom.root();
    for (auto it = root->children.rbegin(); it != root->children.rend(); ++it) stack.emplace_back(*it, nullptr);
    while (!stack.empty()) {
        auto [node, parent] = stack.back();
        stack.pop_back();
        xmlNode* made = nullptr;
        switch (node->type) {
            case Node::Type::Element:
                made = xmlNewDocNode(doc, nullptr, BAD_CAST node->name.c_str(), nullptr);
                made->_private = const_cast<Node*>(node);
                for (const auto& [key, value] : node->attributes)
                    xmlNewProp(made, BAD_CAST key.c_str(), BAD_CAST value.c_str());
                break;
            case Node::Type::Text:
                made = xmlNewDocTextLen(doc, BAD_CAST node->text.data(), int(node->text.size()));
                break;
            case Node::Type::Comment: made = xmlNewDocComment(doc, BAD_CAST node->text.c_str()); break;
            default: break;
        }
        if (!made) continue;
        if (parent)
            xmlAddChild(parent, made);
        else
            xmlAddChild(reinterpret_cast<xmlNode*>(doc), made);
        if (node->type == Node::Type::Element)
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.emplace_back(*it, made);
    }
    return result;
}

std::string XmlDocument::qualifiedName(const xmlNode* node) {
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns && node->ns->prefix) name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
    return name;
}

std::string XmlDocument::content(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    if (!text) return {};
    std::string out(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return out;
}

}  // namespace Companion
