#pragma once

#include <cstddef>

namespace brontalzel::platform {

// The bounds of the cookie store, and of its file, which follow from them.
// A cookie's size is the length of its entry in the file, so whatever the
// store may hold, its file can be read back whole.
//
// A site is a registrable domain ("example.co.uk"): a host under a deep
// domain shares one site's bounds with every other host of that site.
inline constexpr size_t kMaxCookiesPerSite = 180;
inline constexpr size_t kMaxCookieBytesPerSite = 512 * 1024;
inline constexpr size_t kMaxCookies = 3000;
inline constexpr size_t kMaxCookieBytes = 4 * 1024 * 1024;

// The frame around the entries ({"version":1,"cookies":[ and ]}) and the
// separator after each entry.
inline constexpr size_t kCookieFileFrameBytes = 64;
inline constexpr size_t kCookieFileSeparatorBytes = 2;
inline constexpr size_t kMaxCookieFileBytes =
    kMaxCookieBytes + kMaxCookies * kCookieFileSeparatorBytes + kCookieFileFrameBytes;

}  // namespace brontalzel::platform
