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
    if (position < 0 || position >= static_cast<int>(kClosePositionWords.size())) {
        return XMRAIDResizeCustomCloseCCPositionTopRight;
    }
    return kClosePositionWords[static_cast<size_t>(position)];
}

void readClosePosition(const mraidargs::Args& args, int& position) {
    for (size_t i = 0; i < kClosePositionWords.size(); ++i) {
        if (mraidargs::isExactly(args, XMRAIDResizePropertiesCustomClosePosition, kClosePositionWords[i])) {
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
    readClosePosition(args, properties.customClosePosition);
    mraidargs::readInteger(args, XMRAIDResizePropertiesOffsetX, properties.offsetX);
    mraidargs::readInteger(args, XMRAIDResizePropertiesOffsetY, properties.offsetY);
    properties.allowOffscreen = mraidargs::isExactly(args, XMRAIDResizePropertiesAllowOffscreen, "true");
    BZ_DEBUG_LOG("%s", properties.description().c_str());
    return properties;
}

std::string XMRAIDResizeProperties::description() const {
    return platform::formatC(
        "{width:%lld,height:%lld,customClosePosition:'%s',offsetX:%lld,offsetY:%lld,allowOffscreen:%s}",
        static_cast<long long>(width), static_cast<long long>(height), closePositionWord(customClosePosition),
        static_cast<long long>(offsetX), static_cast<long long>(offsetY), mraidargs::javaScriptBool(allowOffscreen));
}

}  // namespace brontalzel
