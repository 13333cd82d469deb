#pragma once

#include "platform/foundation/Url.h"
#include "platform/net/Cookie.h"

#include <optional>
#include <string_view>

namespace brontalzel::platform {

inline constexpr size_t kMaxCookieNameValueBytes = 4096;
inline constexpr size_t kMaxCookieAttributeValueBytes = 1024;

// The cookie a Set-Cookie line makes when `url` sends it at `now` (seconds
// since the epoch), after the acceptance rules of RFC 6265 section 5.3: the
// host-only default, the default path, Max-Age over Expires, a Domain that
// does not domain-match the host or that is a public suffix refused, and a
// name, value, Path or Domain with control characters or bytes that are not
// UTF-8 refused.
// None when the line is refused. An expired cookie is still returned (its
// expiresDate at or before `now`): storing it deletes the stored one.
std::optional<Cookie> parseSetCookie(std::string_view line, const Url& url, double now);

// A text a stored cookie may hold: valid UTF-8 without control characters
// (a tab excepted), so that it reads back from the file unchanged.
bool isCookieText(std::string_view text);

// RFC 6265 section 5.1.3 and 5.1.4.
bool domainMatches(std::string_view host, std::string_view domain);
bool pathMatches(std::string_view requestPath, std::string_view cookiePath);
std::string defaultCookiePath(std::string_view requestPath);
// The host of a URL as cookies compare it: lower-case, no trailing dot.
std::string canonicalCookieHost(const Url& url);

}  // namespace brontalzel::platform
