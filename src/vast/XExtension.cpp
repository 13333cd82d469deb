/*
 * Replaces type on each call with the result of the lookup.
 */
#include "vast/XExtension.h"

namespace brontalzel {

void XExtension::setExtensionAttributes(const std::optional<XVASTAttributes>& attributes) {
    type = xVASTAttributeValue(attributes, "type");
}

}  // namespace brontalzel
