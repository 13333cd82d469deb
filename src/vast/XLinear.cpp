/*
 * Fills the linear record's skip offset from parsed attributes, replacing any earlier value.
 */
#include "vast/XLinear.h"

namespace brontalzel {

void XLinear::setLinearAttributes(const std::optional<XVASTAttributes>& attributes) {
    skipOffset = xVASTAttributeValue(attributes, "skipOffset");
}

}  // namespace brontalzel
