/*
 * Fills a resource's creative type from its element's attributes; no other text changes.
 */
#include "vast/XResource.h"

namespace brontalzel {

void XResource::setResourceAttributes(const std::optional<XVASTAttributes>& attributes) {
    staticResourceCreativeType = xVASTAttributeValue(attributes, "creativeType");
}

}  // namespace brontalzel
