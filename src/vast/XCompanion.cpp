/*
 * Copies nine attributes of a companion into its text fields and leaves the resource, click and
 * tracking members as they were.
 */
#include "vast/XCompanion.h"

namespace brontalzel {

void XCompanion::setCompanionAttributes(const std::optional<XVASTAttributes>& attributes) {
    identifier = xVASTAttributeValue(attributes, "id");
    // Sizes stay text: nothing here parses or range-checks them, so code that needs numbers must
    // convert them.
    width = xVASTAttributeValue(attributes, "width");
    height = xVASTAttributeValue(attributes, "height");
    assetWidth = xVASTAttributeValue(attributes, "assetWidth");
    assetHeight = xVASTAttributeValue(attributes, "assetHeight");
    expandedHeight = xVASTAttributeValue(attributes, "expandedHeight");
    expandedWidth = xVASTAttributeValue(attributes, "expandedWidth");
    apiFramework = xVASTAttributeValue(attributes, "apiFramework");
    adSlotID = xVASTAttributeValue(attributes, "adSlotID");
}

}  // namespace brontalzel
