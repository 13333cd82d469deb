#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace brontalzel::platform {

class XmlDocument;

// An element of a parsed document; it keeps its document alive.
class XmlElement {
public:
    std::string name() const;
    // The element's own text between its start tag and its first inner tag,
    // trimmed, CDATA markers removed. "<E></E>" has the empty text; a
    // self-closing element, or one holding a child element written with start
    // and end tags, has none. A child written "<C/>" does not take the text
    // away. Text that is not valid UTF-8 reads as none.
    std::optional<std::string> text() const;
    // As text(), but a text that is not valid UTF-8 is kept byte for byte.
    std::optional<std::string> textBytes() const;
    // The first child element (with that name when one is given).
    std::optional<XmlElement> firstChild(std::string_view name = {}) const;
    // The next sibling element (with that name when one is given).
    std::optional<XmlElement> nextSibling(std::string_view name = {}) const;
    // In document order, references decoded; an attribute whose name or
    // value is not valid UTF-8 is left out.
    std::vector<std::pair<std::string, std::string>> attributes() const;
    // As attributes(), but names and values that are not valid UTF-8 are kept byte for byte.
    std::vector<std::pair<std::string, std::string>> attributeBytes() const;
    std::optional<std::string> attribute(std::string_view name) const;

private:
    friend class XmlDocument;
    XmlElement(std::shared_ptr<const XmlDocument> document, pugi::xml_node_struct* node);
    std::optional<XmlElement> elementAt(pugi::xml_node_struct* node) const;

    std::shared_ptr<const XmlDocument> document_;
    pugi::xml_node_struct* node_ = nullptr;
};

// A parsed XML document, read as UTF-8 (a byte-order mark is allowed).
// Parsing never fails outright: malformed input, or anything but exactly one
// top-level element, gives a document without a root. No DTD is read and no
// entity but the predefined ones and character references is ever expanded.
class XmlDocument : public std::enable_shared_from_this<XmlDocument> {
public:
    static std::shared_ptr<XmlDocument> parse(std::string_view text);
    ~XmlDocument();

    std::optional<XmlElement> root() const;

private:
    friend class XmlElement;
    struct Impl;
    XmlDocument();

    std::unique_ptr<Impl> impl_;
};

}  // namespace brontalzel::platform
