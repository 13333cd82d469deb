/*
 * Sets only the identifier from the element's attributes; url has to be filled separately.
 */
#include "vast/XClickTracking.h"

namespace brontalzel {

void XClickTracking::setClickTrackingAttributes(const std::optional<XVASTAttributes>& attributes) {
    identifier = xVASTAttributeValue(attributes, "id");
}

}  // namespace brontalzel
