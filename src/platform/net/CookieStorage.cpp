#include "platform/net/CookieStorage.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Text.h"
#include "platform/net/CookieFile.h"
#include "platform/net/SetCookieParser.h"

namespace brontalzel::platform {

namespace {

// Bounds that keep a hostile server from filling memory.
constexpr size_t kMaxCookiesPerDomain = 180;
constexpr size_t kMaxCookies = 3000;

double systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool isExpired(const Cookie& cookie, double now) { return cookie.expiresDate && *cookie.expiresDate <= now; }

struct Entry {
    Cookie cookie;
    uint64_t sequence = 0;  // creation order, for equal creation times
};

bool olderFirst(const Entry& a, const Entry& b) {
    if (a.cookie.creationTime != b.cookie.creationTime) return a.cookie.creationTime < b.cookie.creationTime;
    return a.sequence < b.sequence;
}

Cookie normalized(Cookie cookie) {
    if (!cookie.domain.empty() && cookie.domain.front() == '.') {
        cookie.domain.erase(0, 1);
        cookie.hostOnly = false;
    }
    cookie.domain = toLower(cookie.domain);
    if (cookie.path.empty()) cookie.path.push_back('/');
    return cookie;
}

}  // namespace

struct CookieStorage::State {
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    uint64_t nextSequence = 0;
    bool loaded = false;
    std::optional<std::filesystem::path> folder;
    std::function<double()> clock = systemNow;

    double now() const { return clock(); }

    std::filesystem::path file() const { return folder.value_or(dataFolder()) / kFileName; }

    void loadIfNeeded() {
        if (loaded) return;
        loaded = true;
        double current = now();
        std::vector<Cookie> stored = CookieFile(file()).read();
        std::sort(stored.begin(), stored.end(),
                  [](const Cookie& a, const Cookie& b) { return a.creationTime < b.creationTime; });
        for (auto& cookie : stored) {
            if (!isExpired(cookie, current)) insert(std::move(cookie), current);
        }
    }

    void persist() const {
        std::vector<Cookie> kept;
        for (const auto& entry : entries) {
            if (entry.cookie.expiresDate) kept.push_back(entry.cookie);
        }
        CookieFile(file()).write(kept);
    }

    void removeExpired(double current) {
        std::erase_if(entries, [&](const Entry& entry) { return isExpired(entry.cookie, current); });
    }

    void removeOldestWhere(const std::function<bool(const Entry&)>& selected) {
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (selected(*it) && (oldest == entries.end() || olderFirst(*it, *oldest))) oldest = it;
        }
        if (oldest != entries.end()) entries.erase(oldest);
    }

    void enforceLimits(const std::string& domain, double current) {
        auto inDomain = [&](const Entry& entry) { return entry.cookie.domain == domain; };
        if (static_cast<size_t>(std::count_if(entries.begin(), entries.end(), inDomain)) > kMaxCookiesPerDomain ||
            entries.size() > kMaxCookies) {
            removeExpired(current);
        }
        while (static_cast<size_t>(std::count_if(entries.begin(), entries.end(), inDomain)) > kMaxCookiesPerDomain) {
            removeOldestWhere(inDomain);
        }
        while (entries.size() > kMaxCookies) {
            removeOldestWhere([](const Entry&) { return true; });
        }
    }

    // Stores or deletes one cookie; answers whether the persisted set changed.
    bool insert(Cookie cookie, double current) {
        bool hadPersistentTwin = false;
        std::optional<uint64_t> sequence;
        auto twin = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& entry) { return entry.cookie.sameIdentity(cookie); });
        if (twin != entries.end()) {
            cookie.creationTime = twin->cookie.creationTime;
            sequence = twin->sequence;
            hadPersistentTwin = twin->cookie.expiresDate.has_value();
            entries.erase(twin);
        }
        if (isExpired(cookie, current)) return hadPersistentTwin;
        bool persistent = cookie.expiresDate.has_value();
        std::string domain = cookie.domain;
        entries.push_back(Entry{std::move(cookie), sequence.value_or(nextSequence++)});
        enforceLimits(domain, current);
        return persistent || hadPersistentTwin;
    }
};

CookieStorage& CookieStorage::shared() {
    static CookieStorage storage;
    return storage;
}

CookieStorage::CookieStorage() : state_(std::make_unique<State>()) {}

CookieStorage::~CookieStorage() = default;

void CookieStorage::setCookiesFromHeaders(const std::vector<std::string>& setCookieLines, const Url& url) {
    std::lock_guard lock(state_->mutex);
    state_->loadIfNeeded();
    double current = state_->now();
    bool changed = false;
    for (const auto& line : setCookieLines) {
        if (auto cookie = parseSetCookie(line, url, current)) changed = state_->insert(std::move(*cookie), current) || changed;
    }
    if (changed) state_->persist();
}

void CookieStorage::setCookie(const Cookie& cookie) {
    Cookie value = normalized(cookie);
    if (value.name.empty() || value.domain.empty()) return;
    std::lock_guard lock(state_->mutex);
    state_->loadIfNeeded();
    double current = state_->now();
    if (value.creationTime <= 0) value.creationTime = current;
    if (state_->insert(std::move(value), current)) state_->persist();
}

std::vector<Cookie> CookieStorage::cookiesForURL(const Url& url) const {
    std::string host = canonicalCookieHost(url);
    if (host.empty()) return {};
    std::string path = url.path().empty() ? "/" : url.path();
    bool secureChannel = url.scheme() == "https";

    std::lock_guard lock(state_->mutex);
    state_->loadIfNeeded();
    double current = state_->now();
    std::vector<const Entry*> matched;
    for (const auto& entry : state_->entries) {
        const Cookie& cookie = entry.cookie;
        bool domainOk = cookie.hostOnly ? host == cookie.domain : domainMatches(host, cookie.domain);
        if (domainOk && pathMatches(path, cookie.path) && (!cookie.secure || secureChannel) &&
            !isExpired(cookie, current)) {
            matched.push_back(&entry);
        }
    }
    std::sort(matched.begin(), matched.end(), [](const Entry* a, const Entry* b) {
        if (a->cookie.path.size() != b->cookie.path.size()) return a->cookie.path.size() > b->cookie.path.size();
        return olderFirst(*a, *b);
    });
    std::vector<Cookie> cookies;
    cookies.reserve(matched.size());
    for (const Entry* entry : matched) cookies.push_back(entry->cookie);
    return cookies;
}

std::string CookieStorage::headerFor(const std::vector<Cookie>& cookies) {
    std::string header;
    for (const auto& cookie : cookies) {
        if (!header.empty()) header += "; ";
        header += cookie.name;
        header += '=';
        header += cookie.value;
    }
    return header;
}

void CookieStorage::deleteCookie(const Cookie& cookie) {
    Cookie target = normalized(cookie);
    std::lock_guard lock(state_->mutex);
    state_->loadIfNeeded();
    auto& entries = state_->entries;
    auto twin = std::find_if(entries.begin(), entries.end(),
                             [&](const Entry& entry) { return entry.cookie.sameIdentity(target); });
    if (twin == entries.end()) return;
    bool persistent = twin->cookie.expiresDate.has_value();
    entries.erase(twin);
    if (persistent) state_->persist();
}

void CookieStorage::removeAllCookies() {
    std::lock_guard lock(state_->mutex);
    state_->loadIfNeeded();
    state_->entries.clear();
    state_->persist();
}

std::vector<Cookie> CookieStorage::allCookies() const {
    std::lock_guard lock(state_->mutex);
    state_->loadIfNeeded();
    double current = state_->now();
    std::vector<Entry> entries;
    for (const auto& entry : state_->entries) {
        if (!isExpired(entry.cookie, current)) entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), olderFirst);
    std::vector<Cookie> cookies;
    cookies.reserve(entries.size());
    for (auto& entry : entries) cookies.push_back(std::move(entry.cookie));
    return cookies;
}

void CookieStorage::setPersistenceFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(state_->mutex);
    state_->folder = folder;
    state_->entries.clear();
    state_->loaded = false;
}

std::filesystem::path CookieStorage::persistenceFile() const {
    std::lock_guard lock(state_->mutex);
    return state_->file();
}

void CookieStorage::setClock(std::function<double()> now) {
    std::lock_guard lock(state_->mutex);
    state_->clock = now ? std::move(now) : std::function<double()>(systemNow);
}

void CookieStorage::reset() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
    state_->nextSequence = 0;
    state_->loaded = false;
    state_->folder.reset();
    state_->clock = systemNow;
}

}  // namespace brontalzel::platform
