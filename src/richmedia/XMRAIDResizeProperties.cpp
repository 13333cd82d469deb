/*
 * Builds the resize wishes from the page's command and writes them back as a JavaScript object
 * literal. One word table serves both directions: parsing searches it for the page's word and
 * stores the index, and printing indexes it with the stored number. The table's order must
 * therefore follow the enumeration's values.
 */
#include "richmedia/XMRAIDResizeProperties.h"

#include <array>

#include "delivery/ExtendNSLog.h"
#include "platform/foundation/Text.h"
#include "richmedia/XMRAIDPropertyArgs.h"

namespace brontalzel {
namespace {

// Indexed by XMRAIDCustomClosePosition.
constexpr std::array<const char*, 7> kClosePositionWords = {
    XMRAIDResizeCustomCloseCCPositionTopLeft,     XMRAIDResizeCustomCloseCCPositionTopCenter,
    XMRAIDResizeCustomCloseCCPositionTopRight,    XMRAIDResizeCustomCloseCCPositionCenter,
    XMRAIDResizeCustomCloseCCPositionBottomLeft,  XMRAIDResizeCustomCloseCCPositionBottomCenter,
    XMRAIDResizeCustomCloseCCPositionBottomRight,
};

const char* closePositionWord(int position) {
    // The field is a plain int that a caller can set freely, so the range is checked before it
    // indexes the table; 7 or -1 prints as "top-right".
    if (position < 0 || position >= static_cast<int>(kClosePositionWords.size())) {
        return XMRAIDResizeCustomCloseCCPositionTopRight;
    }
    return kClosePositionWords[static_cast<size_t>(position)];
}

void readClosePosition(const mraidargs::Args& args, int& position) {
    for (size_t i = 0; i < kClosePositionWords.size(); ++i) {
        if (mraidargs::isExactly(args, XMRAIDResizePropertiesCustomClosePosition, kClosePositionWords[i])) {
            // The index doubles as the enumeration value: "bottom-left" matches at 4, which is
            // XMRAIDCustomClosePositionBottomLeft.
            position = static_cast<int>(i);
            return;
        }
    }
}

}  // namespace

XMRAIDResizeProperties XMRAIDResizeProperties::propertiesFromArgs(const std::map<std::string, std::string>& args) {
    BZ_LOG_SCOPE();
    XMRAIDResizeProperties properties;
    mraidargs::readInteger(args, XMRAIDResizePropertiesWidth, properties.width);
    mraidargs::readInteger(args, XMRAIDResizePropertiesHeight, properties.height);
    // An unknown or missing word leaves the default, top right, in place.
    readClosePosition(args, properties.customClosePosition);
    // Offsets may be negative and are stored as read, without a range check.
    mraidargs::readInteger(args, XMRAIDResizePropertiesOffsetX, properties.offsetX);
    mraidargs::readInteger(args, XMRAIDResizePropertiesOffsetY, properties.offsetY);
    properties.allowOffscreen = mraidargs::isExactly(args, XMRAIDResizePropertiesAllowOffscreen, "true");
    BZ_DEBUG_LOG("%s", properties.description().c_str());
    return properties;
}

std::string XMRAIDResizeProperties::description() const {
    return platform::concat({"{width:", std::to_string(width), ",height:", std::to_string(height),
                             ",customClosePosition:'", closePositionWord(customClosePosition),
                             "',offsetX:", std::to_string(offsetX), ",offsetY:", std::to_string(offsetY),
                             ",allowOffscreen:", mraidargs::javaScriptBool(allowOffscreen), "}"});
}

}  // namespace brontalzel
