/*
 * Sets a price's model and currency from its attributes, leaving the amount in `url` untouched.
 */
#include "vast/XPricing.h"

namespace brontalzel {

void XPricing::setPricingAttributes(const std::optional<XVASTAttributes>& attributes) {
    model = xVASTAttributeValue(attributes, "model");
    currency = xVASTAttributeValue(attributes, "currency");
}

}  // namespace brontalzel
