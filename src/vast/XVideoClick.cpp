/*
 * Fills a click record's identifier by attribute lookup, replacing any earlier value.
 */
#include "vast/XVideoClick.h"

namespace brontalzel {

void XVideoClick::setVideoClickAttributes(const std::optional<XVASTAttributes>& attributes) {
    clickThroughIdentifier = xVASTAttributeValue(attributes, "id");
}

}  // namespace brontalzel
