/*
 * Reads just the identifier; url is not an attribute and stays unchanged.
 */
#include "vast/XImpression.h"

namespace brontalzel {

void XImpression::setImpressionAttributes(const std::optional<XVASTAttributes>& attributes) {
    identifier = xVASTAttributeValue(attributes, "id");
}

}  // namespace brontalzel
