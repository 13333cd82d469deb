/*
 * Builds a cookie from separate parts, normalising its domain and path and rejecting unusable
 * names and domains.
 */
#include "platform/net/Cookie.h"

#include "platform/foundation/Text.h"

namespace brontalzel::platform {

std::optional<Cookie> Cookie::make(std::string name, std::string value, std::string domain, std::string path) {
    if (name.empty() || domain.empty()) return std::nullopt;
    Cookie cookie;
    // ".Example.com" gives hostOnly false and domain "example.com"; a lone "." leaves nothing and
    // is refused.
    cookie.hostOnly = domain.front() != '.';
    if (!cookie.hostOnly) domain.erase(0, 1);
    if (domain.empty()) return std::nullopt;
    cookie.name = std::move(name);
    cookie.value = std::move(value);
    cookie.domain = toLower(domain);
    cookie.path = path.empty() ? "/" : std::move(path);
    return cookie;
}

}  // namespace brontalzel::platform
