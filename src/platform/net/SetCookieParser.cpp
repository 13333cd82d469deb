/*
 * Turns a Set-Cookie line into a cookie, or refuses it, and supplies the host and path matching
 * rules for cookies. parseSetCookie splits off the name and value, collects the attributes into a
 * plain record, and only then settles the domain, path and expiry against the URL. Doing this last
 * makes the result independent of the order of different attributes. Hosts are compared as
 * canonicalCookieHost returns them, so callers of domainMatches should pass lower-case names
 * without a trailing dot.
 */
#include "platform/net/SetCookieParser.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/foundation/Text.h"
#include "platform/net/CookieDate.h"
#include "platform/net/PublicSuffix.h"

namespace brontalzel::platform {

namespace {

// Far enough for any real cookie, small enough to stay exact in a double.
constexpr double kLatestExpiry = 253402300799.0;  // 9999-12-31T23:59:59Z

// What the attributes said, before any check against the host. The two expiry sources stay apart
// so that Max-Age can win wherever it stands in the line.
struct Attributes {
    std::optional<double> expires;
    std::optional<double> maxAgeExpiry;
    std::optional<std::string> domain;
    std::optional<std::string> path;
    bool secure = false;
    bool httpOnly = false;
};

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes above 0x7F would be negative where char is signed, and would
        // count as control characters.
        auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != 0x09) || byte == 0x7F;
    });
}

}  // namespace

bool isCookieText(std::string_view text) { return !hasControlCharacter(text) && isValidUtf8(text); }

namespace {

bool isIpAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos) return true;
    if (host.empty()) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3;
}

// With `now` at 1000, "3600" gives 4600. "0" and "-5" give the lowest double, which is expired at
// any time, while "-" and "12x" give none and the attribute is ignored.
std::optional<double> maxAgeExpiry(std::string_view text, double now) {
    if (text.empty() || !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9'))) {
        return std::nullopt;
    }
    bool negative = text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty()) return std::nullopt;
    double seconds = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // Capped at every digit, so a very long number cannot grow to infinity.
        seconds = std::min(seconds * 10 + (c - '0'), kLatestExpiry);
    }
    if (negative || seconds <= 0) return std::numeric_limits<double>::lowest();
    return std::min(now + seconds, kLatestExpiry);
}

void readAttribute(std::string_view name, std::string_view value, double now, Attributes& attributes) {
    // An oversized value drops just this attribute; the cookie and any earlier attribute of that
    // name remain.
    if (value.size() > kMaxCookieAttributeValueBytes) return;
    if (equalsIgnoreCase(name, "expires")) {
        // An unreadable date leaves an earlier Expires in place; otherwise the last one wins.
        if (auto date = parseCookieDate(value)) attributes.expires = std::min(*date, kLatestExpiry);
    } else if (equalsIgnoreCase(name, "max-age")) {
        if (auto expiry = maxAgeExpiry(value, now)) attributes.maxAgeExpiry = expiry;
    } else if (equalsIgnoreCase(name, "domain")) {
        if (value.empty()) return;
        // One leading dot is dropped, so ".Example.com" becomes "example.com".
        std::string_view domain = value.front() == '.' ? value.substr(1) : value;
        attributes.domain = toLower(domain);
    } else if (equalsIgnoreCase(name, "path")) {
        // Unlike the others, a Path that is empty or does not start with a slash clears an earlier
        // one, which brings back the default path.
        attributes.path = (value.empty() || value.front() != '/') ? std::nullopt : std::optional(std::string(value));
    } else if (equalsIgnoreCase(name, "secure")) {
        attributes.secure = true;
    } else if (equalsIgnoreCase(name, "httponly")) {
        attributes.httpOnly = true;
    }
}

Attributes readAttributes(std::string_view text, double now) {
    Attributes attributes;
    while (!text.empty()) {
        size_t end = text.find(';');
        std::string_view item = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Only the first equals sign splits, so "path=/a=b" has the value "/a=b". An item without
        // one, such as "Secure", is all name with an empty value.
        size_t equals = item.find('=');
        std::string name = trimBlanks(item.substr(0, equals));
        std::string value = equals == std::string_view::npos ? std::string() : trimBlanks(item.substr(equals + 1));
        readAttribute(name, value, now, attributes);
    }
    return attributes;
}

// Sets domain and hostOnly; false when the Domain attribute must refuse the cookie.
bool applyDomain(Cookie& cookie, const std::optional<std::string>& domainAttribute, const std::string& host) {
    std::string domain = domainAttribute.value_or(std::string());
    // The host has lost its trailing dot, so a domain that keeps one is refused.
    if (!domain.empty() && domain.back() == '.') return false;
    if (!domain.empty() && isPublicSuffix(domain)) {
        // A public suffix is accepted only from the host of that very name, and then as a
        // host-only cookie: Domain=co.uk works from "co.uk" but is refused from "shop.co.uk".
        // Clearing the domain leads into the host-only branch below.
        if (domain != host) return false;
        domain.clear();
    }
    if (domain.empty()) {
        cookie.domain = host;
        cookie.hostOnly = true;
        return true;
    }
    if (!domainMatches(host, domain)) return false;
    cookie.domain = domain;
    cookie.hostOnly = false;
    return true;
}

}  // namespace

bool domainMatches(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    if (domain.empty() || isIpAddress(host) || host.size() <= domain.size()) return false;
    // The character before the suffix must be a dot: for "example.com", "a.example.com" has one at
    // index 1 and matches, while "badexample.com" has 'd' at index 2 and does not.
    return endsWith(host, domain) && host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (requestPath == cookiePath) return true;
    if (!startsWith(requestPath, cookiePath)) return false;
    // The request path is longer than the cookie path here, so the index is in range. "/docs"
    // matches "/docs/a" but not "/docsets".
    return (!cookiePath.empty() && cookiePath.back() == '/') || requestPath[cookiePath.size()] == '/';
}

// Keeps everything before the last slash: "/a/b" gives "/a", and "/a" gives "/".
std::string defaultCookiePath(std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return "/";
    size_t lastSlash = requestPath.rfind('/');
    if (lastSlash == 0) return "/";
    return std::string(requestPath.substr(0, lastSlash));
}

std::string canonicalCookieHost(const Url& url) {
    std::string host = toLower(url.host().value_or(std::string()));
    if (!host.empty() && host.back() == '.') host.pop_back();
    return host;
}

std::optional<Cookie> parseSetCookie(std::string_view line, const Url& url, double now) {
    std::string host = canonicalCookieHost(url);
    if (host.empty()) return std::nullopt;
    size_t semicolon = line.find(';');
    std::string_view pair = line.substr(0, semicolon);
    // The first equals sign ends the name, so "a=b=c" is the name "a" with the value "b=c".
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    Cookie cookie;
    cookie.name = trimBlanks(pair.substr(0, equals));
    cookie.value = trimBlanks(pair.substr(equals + 1));
    if (cookie.name.empty() || cookie.name.size() + cookie.value.size() > kMaxCookieNameValueBytes) {
        return std::nullopt;
    }
    // Stored texts are UTF-8 without control characters; other bytes could not
    // be kept across a restart unchanged, so such a cookie is refused rather
    // than altered later (and then never replaced or deleted by its server).
    if (!isCookieText(cookie.name) || !isCookieText(cookie.value)) return std::nullopt;

    Attributes attributes =
        readAttributes(semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1), now);
    if (!applyDomain(cookie, attributes.domain, host)) return std::nullopt;
    // The fallback comes from the request URL, so the text check below covers it as well as a sent
    // Path.
    cookie.path = attributes.path.value_or(defaultCookiePath(url.path()));
    if (!isCookieText(cookie.path) || !isCookieText(cookie.domain)) return std::nullopt;
    // With neither attribute the expiry stays empty, which marks a cookie without a set end.
    cookie.expiresDate = attributes.maxAgeExpiry ? attributes.maxAgeExpiry : attributes.expires;
    cookie.secure = attributes.secure;
    cookie.httpOnly = attributes.httpOnly;
    cookie.creationTime = now;
    return cookie;
}

}  // namespace brontalzel::platform
