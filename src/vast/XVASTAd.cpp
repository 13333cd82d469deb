/*
 * Keeps the process-wide root record and copies the Ad element's attributes into it.
 */
#include "vast/XVASTAd.h"

namespace brontalzel {

namespace {

std::shared_ptr<XVASTAd>& currentRoot() {
    // Built on the first call and returned by reference, which lets resetInstance replace the
    // pointer itself.
    static std::shared_ptr<XVASTAd> root = std::make_shared<XVASTAd>();
    return root;
}

}  // namespace

void XVASTAd::VASTAdAttributes(const std::optional<XVASTAttributes>& attributes) {
    identifier = xVASTAttributeValue(attributes, "id");
    sequence = xVASTAttributeValue(attributes, "sequence");
}

std::shared_ptr<XVASTAd> XVASTAd::sharedInstance() { return currentRoot(); }

void XVASTAd::resetInstance() { currentRoot() = std::make_shared<XVASTAd>(); }

}  // namespace brontalzel
