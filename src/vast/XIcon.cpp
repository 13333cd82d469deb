/*
 * Copies an icon's eight attributes into text fields, leaving its resource, view tracking and
 * clicks alone.
 */
#include "vast/XIcon.h"

namespace brontalzel {

void XIcon::setIconAttributes(const std::optional<XVASTAttributes>& attributes) {
    program = xVASTAttributeValue(attributes, "program");
    width = xVASTAttributeValue(attributes, "width");
    height = xVASTAttributeValue(attributes, "height");
    // Positions stay text because VAST allows words such as "left" or "top" here as well as pixel
    // numbers.
    xPosition = xVASTAttributeValue(attributes, "xPosition");
    yPosition = xVASTAttributeValue(attributes, "yPosition");
    duration = xVASTAttributeValue(attributes, "duration");
    offset = xVASTAttributeValue(attributes, "offset");
    apiFramework = xVASTAttributeValue(attributes, "apiFramework");
}

}  // namespace brontalzel
