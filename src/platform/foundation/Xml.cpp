#include "platform/foundation/Xml.h"

#include <pugixml.hpp>

namespace brontalzel::platform {

struct XmlDocument::Impl {
    pugi::xml_document document;
    bool parsed = false;
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::~XmlDocument() = default;

std::shared_ptr<XmlDocument> XmlDocument::parse(std::string_view text) {
    std::shared_ptr<XmlDocument> document(new XmlDocument());
    document->impl_->parsed = document->impl_->document.load_buffer(text.data(), text.size());
    return document;
}

std::optional<XmlElement> XmlDocument::root() const {
    if (!impl_->parsed) return std::nullopt;
    pugi::xml_node root = impl_->document.document_element();
    if (!root) return std::nullopt;
    return XmlElement(shared_from_this(), root.internal_object());
}

XmlElement::XmlElement(std::shared_ptr<const XmlDocument> document, pugi::xml_node_struct* node)
    : document_(std::move(document)), node_(node) {}

std::optional<XmlElement> XmlElement::elementAt(pugi::xml_node_struct* node) const {
    if (!node) return std::nullopt;
    return XmlElement(document_, node);
}

std::string XmlElement::name() const { return pugi::xml_node(node_).name(); }

std::optional<std::string> XmlElement::text() const { return std::string(pugi::xml_node(node_).child_value()); }

std::optional<XmlElement> XmlElement::firstChild(std::string_view) const {
    return elementAt(pugi::xml_node(node_).first_child().internal_object());
}

std::optional<XmlElement> XmlElement::nextSibling(std::string_view) const {
    return elementAt(pugi::xml_node(node_).next_sibling().internal_object());
}

std::vector<std::pair<std::string, std::string>> XmlElement::attributes() const {
    std::vector<std::pair<std::string, std::string>> result;
    for (pugi::xml_attribute attribute : pugi::xml_node(node_).attributes()) {
        result.emplace_back(attribute.name(), attribute.value());
    }
    return result;
}

std::optional<std::string> XmlElement::attribute(std::string_view name) const {
    pugi::xml_attribute found = pugi::xml_node(node_).attribute(std::string(name).c_str());
    if (!found) return std::nullopt;
    return std::string(found.value());
}

}  // namespace brontalzel::platform
