/*
 * Takes the identifier from the attributes and does not touch url.
 */
#include "vast/XCustomClick.h"

namespace brontalzel {

void XCustomClick::setCustomClickAttributes(const std::optional<XVASTAttributes>& attributes) {
    identifier = xVASTAttributeValue(attributes, "id");
}

}  // namespace brontalzel
