// Feeds arbitrary bytes to the XML layer and walks the whole tree through
// every reader an element has.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brontalzel::platform;
    const auto document = XmlDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) __builtin_trap();
    // Depth first without recursion: a deep document must not need a deep stack here.
    std::vector<XmlElement> pending;
    if (auto root = document->root()) pending.push_back(*root);
    while (!pending.empty()) {
        XmlElement element = pending.back();
        pending.pop_back();
        (void)element.name();
        (void)element.text();
        (void)element.textBytes();
        for (const auto& [name, value] : element.attributes()) (void)element.attribute(name);
        (void)element.attributeBytes();
        if (auto next = element.nextSibling()) pending.push_back(*next);
        if (auto child = element.firstChild()) pending.push_back(*child);
    }
    return 0;
}
