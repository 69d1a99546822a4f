// A libxml2 document: XML parsed without external or declared entities, or built from an HTML tree for XPath.
#pragma once
#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <string>

namespace Companion {

struct Node;
class Dom;

class XmlDocument {
public:
    // None when the text is no well-formed XML. A default namespace is dropped, so that
    // unprefixed names find its elements; DTD entities are never declared, so none expand.
    static std::optional<XmlDocument> parse(const std::string& text);
    // The HTML tree as a libxml2 document; every element keeps a link to its node in `_private`.
    static XmlDocument fromDom(const Dom& dom);

    xmlDoc* doc() const { return _doc.get(); }

    static std::string qualifiedName(const xmlNode* node);
    static std::string content(const xmlNode* node);

private:
    struct Free {
        void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
    };
    std::shared_ptr<xmlDoc> _doc;
};

}  // namespace Companion
