/*
 * Detects a mediation marker in an answer text and turns it into a placement and a size. Detection
 * is a loose text search, while reading parses the text as XML, gathers the marker's attributes
 * into one map and fills gaps from the slot's settings. The two steps are independent:
 * readRequest() does not call containsMarker(), and a text that passes the search may still yield
 * no attributes, for example when the element's name differs in case.
 */
#include "delivery/XMediationMarkerReader.h"

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Text.h"

#include <cmath>
#include <limits>

namespace brontalzel {
namespace {

constexpr const char* kMarkerElement = "ClientSideMediation";
constexpr const char* kPlacementAttribute = "placementId";
constexpr const char* kWidthAttribute = "width";
constexpr const char* kHeightAttribute = "height";

// The dot stops at every line end the platform's regular expressions know
// (LF, CR, NEL, U+2028, U+2029, ...), so both words must share a line.
const std::optional<platform::Regex>& markerPattern() {
    static const std::optional<platform::Regex> pattern =
        platform::Regex::compile("(ClientSideMediation).*(placementId)", true);
    return pattern;
}

// Toward zero, saturating; not a number counts 0.
int truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // As a float the largest int rounds up to 2147483648, one past the range, so equality must
    // saturate too; casting a value out of range is undefined.
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int dimension(const std::map<std::string, std::string>& attributes, const char* name, float slotValue) {
    auto found = attributes.find(name);
    const int fromMarker = found == attributes.end() ? 0 : platform::intValue(found->second);
    // Missing, zero and negative all fall back: width="0" with a slot width of 320.7 gives 320,
    // while width="300" stays 300.
    return fromMarker < 1 ? truncateToInt(slotValue) : fromMarker;
}

}  // namespace

// A match needs the word "placementId"; no other character folds onto any of
// its letters, so a text without it is not searched.
bool XMediationMarkerReader::containsMarker(std::string_view text) {
    if (!platform::containsIgnoreCase(text, kPlacementAttribute)) return false;
    const std::optional<platform::Regex>& pattern = markerPattern();
    // If the pattern did not compile, no text counts as a marker.
    return pattern && pattern->matches(text);
}

std::map<std::string, std::string> XMediationMarkerReader::getData(const std::optional<platform::XmlElement>& element) {
    BZ_LOG_SCOPE();
    std::map<std::string, std::string> attributes;
    std::optional<platform::XmlElement> current = element;
    while (current) {
        if (current->name() == kMarkerElement) {
            for (auto& [name, value] : current->attributes()) attributes[name] = value;
        }
        // A child is always preferred, and the siblings of an element that has children are
        // skipped. With a root holding A and B, and A holding C, the walk is root, A, C and ends;
        // B is never met.
        std::optional<platform::XmlElement> next = current->firstChild();
        current = next ? std::move(next) : current->nextSibling();
    }
    return attributes;
}

std::optional<XMediationMarkerRequest> XMediationMarkerReader::readRequest(
    std::string_view text, const XAdSlotConfiguration* slotConfiguration) {
    const std::map<std::string, std::string> attributes = getData(platform::XmlDocument::parse(text)->root());

    std::optional<std::string> placementId;
    if (auto found = attributes.find(kPlacementAttribute); found != attributes.end()) {
        // A present attribute wins even when blank: placementId=" " gives an empty placement, not
        // the slot's.
        placementId = platform::trimBlanks(found->second);
    } else if (slotConfiguration) {
        placementId = slotConfiguration->mediationPlacementId;
    }
    if (!placementId) return std::nullopt;

    // Without a slot the fallback is 0, so a marker that states no size asks for 0 by 0.
    const float slotWidth = slotConfiguration ? slotConfiguration->mediationBannerWidth : 0.0f;
    const float slotHeight = slotConfiguration ? slotConfiguration->mediationBannerHeight : 0.0f;
    return XMediationMarkerRequest{
        std::move(*placementId),
        platform::Size{static_cast<double>(dimension(attributes, kWidthAttribute, slotWidth)),
                       static_cast<double>(dimension(attributes, kHeightAttribute, slotHeight))}};
}

}  // namespace brontalzel
