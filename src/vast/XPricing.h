#pragma once

#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// The price of an in-line ad as the document writes it.
struct XPricing {
    XVASTText url;  // the Pricing element's text, that is the price
    XVASTText model;
    XVASTText currency;

    // "model" -> model, "currency" -> currency.
    void setPricingAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
