/*
 * Sets the creative's four own texts from its attributes; linearAds and the companion, non-linear
 * and extension lists keep their contents.
 */
#include "vast/XCreative.h"

namespace brontalzel {

void XCreative::setCreativeAttributes(const std::optional<XVASTAttributes>& attributes) {
    identifier = xVASTAttributeValue(attributes, "id");
    sequence = xVASTAttributeValue(attributes, "sequence");
    adIdentifier = xVASTAttributeValue(attributes, "adIdentifier");
    apiFramework = xVASTAttributeValue(attributes, "apiFramework");
}

}  // namespace brontalzel
