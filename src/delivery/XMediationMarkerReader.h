#pragma once

#include "platform/foundation/Xml.h"
#include "platform/ui/Geometry.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brontalzel {

struct XAdSlotConfiguration;

// What a client-side mediation marker asks for.
struct XMediationMarkerRequest {
    std::string placementId;
    platform::Size size;
};

// Reads the ad server's client-side mediation marker: an answer text such as
// <ClientSideMediation placementId="..." width="320" height="50"/>.
class XMediationMarkerReader {
public:
    // "ClientSideMediation" followed by "placementId" on the same line, in
    // any case, anywhere in the text.
    static bool containsMarker(std::string_view text);

    // The attributes of every element named exactly "ClientSideMediation"
    // met on the walk from `element` down its first children and, where that
    // chain ends, along the siblings (never back up); a later attribute of a
    // name replaces an earlier one.
    static std::map<std::string, std::string> getData(const std::optional<platform::XmlElement>& element);

    // The marker's placement (trimmed of blanks) and size, the slot's
    // settings standing in for what the marker leaves out; a width or height
    // below 1 takes the slot's, truncated. None without a placement.
    static std::optional<XMediationMarkerRequest> readRequest(std::string_view text,
                                                              const XAdSlotConfiguration* slotConfiguration);

    XMediationMarkerReader() = delete;
};

}  // namespace brontalzel
