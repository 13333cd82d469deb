/*
 * Builds the orientation wishes from the page's command and writes them back as a JavaScript
 * object literal. Words are matched exactly on the way in and chosen by number on the way out.
 */
#include "richmedia/XMRAIDOrientationProperties.h"

#include "delivery/ExtendNSLog.h"
#include "platform/foundation/Text.h"
#include "richmedia/XMRAIDPropertyArgs.h"

namespace brontalzel {
namespace {

const char* forceOrientationWord(int orientation) {
    switch (orientation) {
        case XMRAIDForceOrientationPortrait:
            return XMRAIDOrientationPropertiesFOrientationPortrait;
        case XMRAIDForceOrientationLandscape:
            return XMRAIDOrientationPropertiesFOrientationLandscape;
        // Covers the explicit none value and also a number outside the enumeration, since the
        // field is a plain int.
        default:
            return XMRAIDOrientationPropertiesFOrientationNone;
    }
}

}  // namespace

XMRAIDOrientationProperties XMRAIDOrientationProperties::propertiesFromArgs(
    const std::map<std::string, std::string>& args) {
    BZ_LOG_SCOPE();
    using mraidargs::isExactly;
    XMRAIDOrientationProperties properties;
    // Tested against "false" rather than "true" because the default is true: a missing key or an
    // unknown word such as "no" still allows the change.
    properties.allowOrientationChange = !isExactly(args, XMRAIDOrientationPropertiesAllowOrientationChange, "false");
    // With neither word present, the member keeps XMRAIDForceOrientationNone.
    if (isExactly(args, XMRAIDOrientationPropertiesFOrientation, XMRAIDOrientationPropertiesFOrientationPortrait)) {
        properties.forceOrientation = XMRAIDForceOrientationPortrait;
    } else if (isExactly(args, XMRAIDOrientationPropertiesFOrientation,
                         XMRAIDOrientationPropertiesFOrientationLandscape)) {
        properties.forceOrientation = XMRAIDForceOrientationLandscape;
    }
    BZ_DEBUG_LOG("%s", properties.description().c_str());
    return properties;
}

std::string XMRAIDOrientationProperties::description() const {
    return platform::concat({"{allowOrientationChange:", mraidargs::javaScriptBool(allowOrientationChange),
                             ",forceOrientation:'", forceOrientationWord(forceOrientation), "'}"});
}

}  // namespace brontalzel
