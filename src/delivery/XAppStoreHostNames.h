#pragma once

#include <array>
#include <string_view>

namespace brontalzel {

// The host names of the App Store's web pages: click-throughs to them open the
// store sheet instead of a browser.
inline constexpr std::array<std::string_view, 2> kAppStoreHostNames = {"itunes.apple.com", "apps.apple.com"};

}  // namespace brontalzel
