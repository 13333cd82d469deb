#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brontalzel {

// The item number in an App Store page's address: the digits of the first
// "/id" (in any case) that digits follow, so ".../app/idle-heroes/id1234567"
// is item 1234567. None when no "/id" has digits: the page names no item.
// Saturates on overflow.
std::optional<int64_t> XAppStoreItemIdentifier(std::string_view urlText);

}  // namespace brontalzel
