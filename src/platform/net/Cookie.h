#pragma once

#include <optional>
#include <string>

namespace brontalzel::platform {

// One HTTP cookie (RFC 6265). Two cookies are the same stored cookie when
// name, domain and path are equal.
struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // lower-case, without a leading dot
    std::string path = "/";
    std::optional<double> expiresDate;  // seconds since the epoch; none: a session cookie
    bool hostOnly = true;  // sent to `domain` only, not to its subdomains
    bool secure = false;   // sent over https only
    bool httpOnly = false;
    double creationTime = 0;  // seconds since the epoch; kept when the cookie is replaced

    // A cookie from its parts, as a program makes one. A domain written with a
    // leading dot makes a domain cookie; none without a name or a domain.
    static std::optional<Cookie> make(std::string name, std::string value, std::string domain,
                                      std::string path = "/");

    bool isSessionOnly() const { return !expiresDate.has_value(); }
    bool sameIdentity(const Cookie& other) const {
        return name == other.name && domain == other.domain && path == other.path;
    }

    bool operator==(const Cookie&) const = default;
};

}  // namespace brontalzel::platform
