/*
 * Fills the attribute-backed fields of one non-linear ad record by keyed lookup.
 */
#include "vast/XNonLinear.h"

namespace brontalzel {

// Overwrites nine fields on each call but leaves the resource, click-through, click tracking and
// `ADParameters` alone, so it can run before or after those are set.
void XNonLinear::setNonLinearAttributes(const std::optional<XVASTAttributes>& attributes) {
    identifier = xVASTAttributeValue(attributes, "id");
    width = xVASTAttributeValue(attributes, "width");
    height = xVASTAttributeValue(attributes, "height");
    expandedWidth = xVASTAttributeValue(attributes, "expandedWidth");
    expandedHeight = xVASTAttributeValue(attributes, "expandedHeight");
    scalable = xVASTAttributeValue(attributes, "scalable");
    maintainAspectRatio = xVASTAttributeValue(attributes, "maintainAspectRatio");
    minSuggestedDuration = xVASTAttributeValue(attributes, "minSuggestedDuration");
    apiFramework = xVASTAttributeValue(attributes, "apiFramework");
}

}  // namespace brontalzel
