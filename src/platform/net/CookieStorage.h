#pragma once

#include "platform/foundation/Url.h"
#include "platform/net/Cookie.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brontalzel::platform {

// The process-wide cookie store (RFC 6265 acceptance and matching, public
// suffixes refused through libpsl). Thread-safe. Cookies with an expiry are
// kept across runs in a file of the app's data folder (mode 0600), written
// by a thread of its own so that no caller waits for the disk. Bounded in
// cookies and bytes per site and in all (CookieLimits.h), oldest dropped
// first.
class CookieStorage {
public:
    static CookieStorage& shared();

    CookieStorage();
    ~CookieStorage();
    CookieStorage(const CookieStorage&) = delete;
    CookieStorage& operator=(const CookieStorage&) = delete;

    // Parses every Set-Cookie line as sent by `url` and stores what the rules
    // accept. A line the rules refuse is dropped; an expired cookie deletes
    // the stored one of the same name, domain and path.
    void setCookiesFromHeaders(const std::vector<std::string>& setCookieLines, const Url& url);
    // Stores one cookie as given (an expired one deletes its stored twin).
    void setCookie(const Cookie& cookie);
    // The cookies to send to `url`: domain, path, Secure (https only) and
    // expiry matched; longer paths first, then older first.
    std::vector<Cookie> cookiesForURL(const Url& url) const;
    // "name=value; name=value" in list order; empty for no cookies.
    static std::string headerFor(const std::vector<Cookie>& cookies);

    void deleteCookie(const Cookie& cookie);  // the stored cookie of the same identity
    void removeAllCookies();
    std::vector<Cookie> allCookies() const;  // unexpired, oldest first
    // Waits until the file holds every change made so far.
    void flush();

    // --- Environment face ---
    // Folder of the cookie file; by default the app's data folder, read when
    // the storage is first used after creation or reset(). Setting it forgets
    // the cookies in memory; those of the new folder load at next use.
    void setPersistenceFolder(const std::filesystem::path& folder);
    std::filesystem::path persistenceFile() const;
    // Seconds since the epoch; the system clock by default.
    void setClock(std::function<double()> now);
    // Tests: waits for the file, then forgets every cookie in memory, the folder setting and the clock,
    // as a new process would; the persisted cookies load again at next use.
    void reset();

    static constexpr const char* kFileName = "Cookies.json";

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brontalzel::platform
