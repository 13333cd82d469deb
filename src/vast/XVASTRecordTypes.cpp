/*
 * Looks up one attribute, giving the same result for a missing dictionary and a missing key.
 */
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

XVASTText xVASTAttributeValue(const std::optional<XVASTAttributes>& attributes, const char* key) {
    if (!attributes) return std::nullopt;
    auto found = attributes->find(key);
    if (found == attributes->end()) return std::nullopt;
    return found->second;
}

}  // namespace brontalzel
