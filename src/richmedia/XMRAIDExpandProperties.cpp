/*
 * Turns the parameters of the page's command, or a native size, into a plain value object and
 * writes that object back as a JavaScript literal.
 */
#include "richmedia/XMRAIDExpandProperties.h"

#include "delivery/ExtendNSLog.h"
#include "platform/foundation/Text.h"
#include "richmedia/XMRAIDPropertyArgs.h"

namespace brontalzel {

XMRAIDExpandProperties XMRAIDExpandProperties::initWithSize(const platform::Size& size) {
    BZ_LOG_SCOPE();
    XMRAIDExpandProperties properties;
    properties.width = mraidargs::truncatedInteger(size.width);
    properties.height = mraidargs::truncatedInteger(size.height);
    return properties;
}

XMRAIDExpandProperties XMRAIDExpandProperties::propertiesFromArgs(const std::map<std::string, std::string>& args) {
    BZ_LOG_SCOPE();
    XMRAIDExpandProperties properties;
    // A missing key leaves the target untouched, so an absent width or height keeps the 0 of its
    // member initialiser.
    mraidargs::readInteger(args, XMRAIDExpandPropertiesWidth, properties.width);
    mraidargs::readInteger(args, XMRAIDExpandPropertiesHeight, properties.height);
    // The match is exact: "TRUE", "1" and a missing key all give false, so absence agrees with the
    // default.
    properties.useCustomClose = mraidargs::isExactly(args, XMRAIDExpandPropertiesUseCustomClose, "true");
    BZ_DEBUG_LOG("%s", properties.description().c_str());
    return properties;
}

std::string XMRAIDExpandProperties::description() const {
    return platform::concat({"{width:", std::to_string(width), ",height:", std::to_string(height),
                             ",useCustomClose:", mraidargs::javaScriptBool(useCustomClose), "}"});
}

}  // namespace brontalzel
