/*
 * Finds the item number with one pattern search, then cuts the marker off the match and converts
 * the digits that are left.
 */
#include "delivery/XAppStoreItem.h"

#include "platform/foundation/Regex.h"
#include "platform/foundation/Text.h"

namespace brontalzel {

namespace {
constexpr size_t kItemMarkerLength = 3;  // "/id"
}  // namespace

std::optional<int64_t> XAppStoreItemIdentifier(std::string_view urlText) {
    static const auto pattern = platform::Regex::compile(R"(\/id\d+)", true);
    const auto match = pattern ? pattern->firstMatch(urlText) : std::nullopt;
    if (!match) return std::nullopt;
    // For "/id1234567" the match is 10 long, so 7 characters are converted.
    return platform::integerValue(
        urlText.substr(match->offset + kItemMarkerLength, match->length - kItemMarkerLength));
}

}  // namespace brontalzel
