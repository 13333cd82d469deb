/*
 * Turns UTF-8 text into a pugixml tree and hands out elements as small handles into it. Each
 * handle pairs a raw node pointer with shared ownership of the document, because the tree owns the
 * nodes. Reads go to the tree, except that the text lookup also scans the kept source to tell
 * "<E/>" from "<E></E>". The byte variants do the reading, and the plain variants filter their
 * results for valid UTF-8.
 */
#include "platform/foundation/Xml.h"

#include <pugixml.hpp>

#include "platform/foundation/Text.h"

namespace brontalzel::platform {

namespace {

// The predefined entities and character references are decoded; nothing else
// (no DTD, no entity of a document's own) is ever read. Top-level text is
// kept only so that junk around the root element can be refused.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_fragment;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isTextNode(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

bool hasName(const pugi::xml_node& node, std::string_view name) {
    // An empty name matches every element, which is how the default argument of the sibling and
    // child searches works.
    return node.type() == pugi::node_element && (name.empty() || name == node.name());
}

// A well-formed document holds exactly one element at the top and no text
// beside it.
bool hasSingleRoot(const pugi::xml_document& document) {
    // The count is needed because fragment parsing also accepts input with no element or with
    // several.
    int elements = 0;
    for (pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_element) ++elements;
        if (isTextNode(node)) return false;
    }
    return elements == 1;
}

}  // namespace

struct XmlDocument::Impl {
    std::string source;  // the text as given, for facts the tree does not keep
    pugi::xml_document tree;
    // Stays a null handle unless the parse succeeded with a single root, and root() relies on
    // that.
    pugi::xml_node root;

    // pugixml does not record whether an element was written "<E/>", so the
    // start tag is read again from the source: past the name and the quoted
    // attribute values, a '/' before the '>' closes the element at once.
    bool writtenSelfClosing(const pugi::xml_node& element) const {
        // A node with children cannot be self-closing. The reverse does not hold: "<E></E>" and
        // "<E> </E>" have no children in the tree either, so those need the scan.
        if (element.first_child()) return false;
        ptrdiff_t offset = element.offset_debug();
        if (offset < 0) return false;
        size_t i = static_cast<size_t>(offset);
        const size_t size = source.size();
        while (i < size && !isXmlSpace(source[i]) && source[i] != '/' && source[i] != '>') ++i;
        while (i < size) {
            while (i < size && isXmlSpace(source[i])) ++i;
            if (i >= size) return false;
            if (source[i] == '/') return true;
            if (source[i] == '>') return false;
            while (i < size && !isXmlSpace(source[i]) && source[i] != '=') ++i;
            while (i < size && isXmlSpace(source[i])) ++i;
            if (i >= size || source[i] != '=') return false;
            ++i;
            while (i < size && isXmlSpace(source[i])) ++i;
            if (i >= size || (source[i] != '"' && source[i] != '\'')) return false;
            // Jumping from quote to quote keeps a '/' or '>' inside a value from ending the scan.
            // In <E a="/>"></E> the value is skipped whole and the next '>' gives false.
            size_t closing = source.find(source[i], i + 1);
            if (closing == std::string::npos) return false;
            i = closing + 1;
        }
        return false;
    }
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
XmlDocument::~XmlDocument() = default;

std::shared_ptr<XmlDocument> XmlDocument::parse(std::string_view text) {
    // The constructor is private, so make_shared cannot be used. Shared ownership is required, as
    // root() calls shared_from_this().
    std::shared_ptr<XmlDocument> document(new XmlDocument());
    Impl& impl = *document->impl_;
    impl.source.assign(text);
    // pugixml parses a copy of the buffer, so source stays unmodified and the node offsets can be
    // used to index it.
    pugi::xml_parse_result result =
        impl.tree.load_buffer(impl.source.data(), impl.source.size(), kParseOptions, pugi::encoding_utf8);
    if (result && hasSingleRoot(impl.tree)) impl.root = impl.tree.document_element();
    return document;
}

std::optional<XmlElement> XmlDocument::root() const {
    if (!impl_->root) return std::nullopt;
    return XmlElement(shared_from_this(), impl_->root.internal_object());
}

XmlElement::XmlElement(std::shared_ptr<const XmlDocument> document, pugi::xml_node_struct* node)
    : document_(std::move(document)), node_(node) {}

std::optional<XmlElement> XmlElement::elementAt(pugi::xml_node_struct* node) const {
    if (!node) return std::nullopt;
    return XmlElement(document_, node);
}

std::string XmlElement::name() const { return pugi::xml_node(node_).name(); }

std::optional<std::string> XmlElement::text() const {
    std::optional<std::string> bytes = textBytes();
    // One invalid sequence discards the whole text, not just the bad bytes.
    if (bytes && !isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

std::optional<std::string> XmlElement::textBytes() const {
    const XmlDocument::Impl& impl = *document_->impl_;
    pugi::xml_node element(node_);
    if (impl.writtenSelfClosing(element)) return std::nullopt;
    std::string own;
    bool beforeFirstElement = true;
    // For "<E> a <C/> b</E>" only " a " is collected, and trimming gives "a". The loop still runs
    // past the first element, since a later child with separate start and end tags makes the
    // result none.
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element) {
            if (!impl.writtenSelfClosing(child)) return std::nullopt;
            beforeFirstElement = false;
        } else if (beforeFirstElement && isTextNode(child)) {
            own += child.value();
        }
    }
    return trimWhitespaceAndNewlines(own);
}

std::optional<XmlElement> XmlElement::firstChild(std::string_view name) const {
    // Text nodes between elements are passed over, because hasName() accepts elements only.
    for (pugi::xml_node child = pugi::xml_node(node_).first_child(); child; child = child.next_sibling()) {
        if (hasName(child, name)) return elementAt(child.internal_object());
    }
    return std::nullopt;
}

std::optional<XmlElement> XmlElement::nextSibling(std::string_view name) const {
    for (pugi::xml_node sibling = pugi::xml_node(node_).next_sibling(); sibling;
         sibling = sibling.next_sibling()) {
        if (hasName(sibling, name)) return elementAt(sibling.internal_object());
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> XmlElement::attributes() const {
    std::vector<std::pair<std::string, std::string>> result = attributeBytes();
    std::erase_if(result, [](const std::pair<std::string, std::string>& attribute) {
        return !isValidUtf8(attribute.first) || !isValidUtf8(attribute.second);
    });
    return result;
}

std::vector<std::pair<std::string, std::string>> XmlElement::attributeBytes() const {
    std::vector<std::pair<std::string, std::string>> result;
    for (pugi::xml_attribute attribute : pugi::xml_node(node_).attributes()) {
        result.emplace_back(attribute.name(), attribute.value());
    }
    return result;
}

std::optional<std::string> XmlElement::attribute(std::string_view name) const {
    for (pugi::xml_attribute attribute : pugi::xml_node(node_).attributes()) {
        // The first attribute with the name decides. If its value is not valid UTF-8 the answer is
        // none, even when a duplicate follows.
        if (name != attribute.name()) continue;
        std::string value = attribute.value();
        if (!isValidUtf8(value)) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace brontalzel::platform
