/*
 * Keeps cookies in memory under one mutex, picks those that go with a request, and has a
 * background thread copy those with an expiry to a file. Methods that use the cookies take the
 * lock, load the file on first use and then call State's helpers, most of which expect the lock to
 * be held. Additions go through State::insert, which replaces a twin, updates the counts and
 * enforces the bounds. A change to the kept cookies marks the file dirty; the writer takes a
 * snapshot under the lock and writes it with the lock released.
 */
#include "platform/net/CookieStorage.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Text.h"
#include "platform/net/CookieFile.h"
#include "platform/net/CookieLimits.h"
#include "platform/net/PublicSuffix.h"
#include "platform/net/SetCookieParser.h"

namespace brontalzel::platform {

namespace {

double systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A cookie without an expiry never counts as expired; one whose expiry equals `now` already does.
bool isExpired(const Cookie& cookie, double now) { return cookie.expiresDate && *cookie.expiresDate <= now; }

struct Entry {
    Cookie cookie;
    uint64_t sequence = 0;  // creation order, for equal creation times
    std::string site;       // the registrable domain whose bounds it counts in
    // Shared and immutable, so the writer can go on using the text off the lock while the entry is
    // replaced or erased.
    std::shared_ptr<const std::string> encoded;  // its entry in the file; its length is its size
};

bool olderFirst(const Entry& a, const Entry& b) {
    if (a.cookie.creationTime != b.cookie.creationTime) return a.cookie.creationTime < b.cookie.creationTime;
    return a.sequence < b.sequence;
}

// Gives stored cookies and lookups the same form: ".Example.com" becomes "example.com" with
// hostOnly false. A domain of just "." ends up empty, which setCookie() refuses.
Cookie normalized(Cookie cookie) {
    if (!cookie.domain.empty() && cookie.domain.front() == '.') {
        cookie.domain.erase(0, 1);
        cookie.hostOnly = false;
    }
    cookie.domain = toLower(cookie.domain);
    if (cookie.path.empty()) cookie.path.push_back('/');
    return cookie;
}

struct Usage {
    size_t count = 0;
    size_t bytes = 0;

    // Being exactly at a bound is allowed: 180 cookies of one site stay, and the 181st puts it
    // over.
    bool over(size_t maxCount, size_t maxBytes) const { return count > maxCount || bytes > maxBytes; }
};

}  // namespace

struct CookieStorage::State {
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    Usage total;
    std::unordered_map<std::string, Usage> sites;
    uint64_t nextSequence = 0;
    bool loaded = false;
    std::optional<std::filesystem::path> folder;
    std::function<double()> clock = systemNow;

    // The file is written by a thread of its own, off the lock: a change only
    // marks the file out of date, and one write takes in every change made
    // before it starts.
    std::thread writer;
    std::condition_variable changed;
    std::condition_variable written;
    bool dirty = false;
    bool writing = false;
    bool stopping = false;

    // Runs with the mutex held, so a clock that called back into the storage would deadlock.
    double now() const { return clock(); }

    std::filesystem::path file() const { return folder.value_or(dataFolder()) / kFileName; }

    void loadIfNeeded() {
        if (loaded) return;
        // Set before the read, so a missing or unreadable file is not tried again on each call.
        // What insert() answers below is ignored, because loading alone calls for no write.
        loaded = true;
        double current = now();
        std::vector<Cookie> stored = CookieFile(file()).read();
        // insert() hands out sequence numbers in this order, so cookies with equal creation times
        // keep their file order across a restart.
        std::stable_sort(stored.begin(), stored.end(),
                         [](const Cookie& a, const Cookie& b) { return a.creationTime < b.creationTime; });
        for (auto& cookie : stored) {
            if (!isExpired(cookie, current)) insert(std::move(cookie), current);
        }
    }

    void persist() {
        dirty = true;
        // The thread starts with the first change, so a storage that is merely read never has one.
        // It blocks on the mutex until the caller lets go.
        if (!writer.joinable()) writer = std::thread([this] { writeLoop(); });
        changed.notify_one();
    }

    void writeLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return dirty || stopping; });
            // With nothing dirty, the wait ends only for stopping. A change still pending at
            // shutdown is therefore written before the thread ends.
            if (!dirty) return;
            // Cleared before the snapshot, so a change made during the write sets it again and
            // causes another round. `writing` covers the time when dirty is already false but the
            // file is not yet replaced.
            dirty = false;
            writing = true;
            std::vector<std::shared_ptr<const std::string>> kept = keptEntries();
            std::filesystem::path path = file();
            lock.unlock();
            std::vector<std::string_view> views;
            views.reserve(kept.size());
            for (const auto& entry : kept) views.emplace_back(*entry);
            CookieFile(path).writeEntries(views);
            lock.lock();
            writing = false;
            written.notify_all();
        }
    }

    // The file's entries, oldest first, so that a restart keeps the order.
    std::vector<std::shared_ptr<const std::string>> keptEntries() const {
        std::vector<const Entry*> kept;
        for (const auto& entry : entries) {
            if (entry.cookie.expiresDate) kept.push_back(&entry);
        }
        std::sort(kept.begin(), kept.end(), [](const Entry* a, const Entry* b) { return olderFirst(*a, *b); });
        std::vector<std::shared_ptr<const std::string>> encoded;
        encoded.reserve(kept.size());
        for (const Entry* entry : kept) encoded.push_back(entry->encoded);
        return encoded;
    }

    // The wait releases the mutex so that the writer can work, and returns with it held. Other
    // threads may change the store meanwhile, and such changes prolong the wait.
    void waitUntilWritten(std::unique_lock<std::mutex>& lock) {
        written.wait(lock, [this] { return !dirty && !writing; });
    }

    void stopWriter() {
        {
            // Without the lock, the writer could test its condition, miss the notice and sleep for
            // good. The lock must be released again before join(), because the writer needs it to
            // finish.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_one();
        if (writer.joinable()) writer.join();
    }

    // Works from the entry's site and encoded text, so both must be set before adding and stay
    // unchanged until removal; otherwise the unsigned counts would drift or wrap. A site with no
    // cookies left is dropped from the map.
    void account(const Entry& entry, bool adding) {
        Usage& site = sites[entry.site];
        size_t bytes = entry.encoded->size();
        if (adding) {
            ++site.count;
            site.bytes += bytes;
            ++total.count;
            total.bytes += bytes;
            return;
        }
        --site.count;
        site.bytes -= bytes;
        --total.count;
        total.bytes -= bytes;
        if (site.count == 0) sites.erase(entry.site);
    }

    void erase(std::vector<Entry>::iterator it) {
        account(*it, false);
        entries.erase(it);
    }

    void clear() {
        entries.clear();
        sites.clear();
        total = {};
    }

    void removeExpired(double current) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (isExpired(it->cookie, current)) {
                account(*it, false);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Drops the oldest selected cookie; answers whether it was a kept one.
    bool removeOldestWhere(const std::function<bool(const Entry&)>& selected) {
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (selected(*it) && (oldest == entries.end() || olderFirst(*it, *oldest))) oldest = it;
        }
        if (oldest == entries.end()) return false;
        bool persistent = oldest->cookie.expiresDate.has_value();
        erase(oldest);
        return persistent;
    }

    bool siteOver(const std::string& site) const {
        auto found = sites.find(site);
        return found != sites.end() && found->second.over(kMaxCookiesPerSite, kMaxCookieBytesPerSite);
    }

    // Drops the oldest cookies until the bounds hold; answers whether a kept
    // cookie went.
    bool enforceLimits(const std::string& site, double current) {
        // Expired cookies go first, so that no live cookie is dropped to make room while dead ones
        // are still held.
        if (siteOver(site) || total.over(kMaxCookies, kMaxCookieBytes)) removeExpired(current);
        bool droppedKept = false;
        while (siteOver(site)) {
            // The call stands left of || so that it runs in each round. The other way round,
            // nothing more would be removed after the first kept cookie and the loop would never
            // end.
            droppedKept = removeOldestWhere([&](const Entry& entry) { return entry.site == site; }) || droppedKept;
        }
        while (total.over(kMaxCookies, kMaxCookieBytes)) {
            droppedKept = removeOldestWhere([](const Entry&) { return true; }) || droppedKept;
        }
        return droppedKept;
    }

    // Stores or deletes one cookie; answers whether the kept set changed.
    bool insert(Cookie cookie, double current) {
        bool hadPersistentTwin = false;
        std::optional<uint64_t> sequence;
        auto twin = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& entry) { return entry.cookie.sameIdentity(cookie); });
        if (twin != entries.end()) {
            // An update takes over the twin's creation time and sequence, so it keeps its place in
            // the sending and eviction order.
            cookie.creationTime = twin->cookie.creationTime;
            sequence = twin->sequence;
            hadPersistentTwin = twin->cookie.expiresDate.has_value();
            erase(twin);
        }
        // The twin is already gone, so an expired cookie acts as a delete; the file is affected
        // only if that twin had an expiry.
        if (isExpired(cookie, current)) return hadPersistentTwin;
        bool persistent = cookie.expiresDate.has_value();
        Entry entry;
        entry.site = registrableDomain(cookie.domain);
        // Encoded after the creation time is settled, because the entry's text holds it.
        entry.encoded = std::make_shared<const std::string>(CookieFile::encode(cookie));
        entry.cookie = std::move(cookie);
        entry.sequence = sequence.value_or(nextSequence++);
        // A copy, because the entry is moved away next and may itself be among those that
        // enforceLimits() drops.
        std::string site = entry.site;
        account(entry, true);
        entries.push_back(std::move(entry));
        bool droppedKept = enforceLimits(site, current);
        // A session cookie that replaces one with an expiry also answers true: the old one must
        // leave the file.
        return persistent || hadPersistentTwin || droppedKept;
    }
};

CookieStorage& CookieStorage::shared() {
    static CookieStorage storage;
    return storage;
}

CookieStorage::CookieStorage() : state_(std::make_unique<State>()) {}

// Waits for a pending write to finish; State must outlive the thread, which uses it throughout.
CookieStorage::~CookieStorage() { state_->stopWriter(); }

void CookieStorage::setCookiesFromHeaders(const std::vector<std::string>& setCookieLines, const Url& url) {
    std::lock_guard lock(state_->mutex);
    state_->loadIfNeeded();
    double current = state_->now();
    bool changed = false;
    for (const auto& line : setCookieLines) {
        // insert() stands before || so that it runs for every accepted line. The single persist()
        // below then covers the whole batch.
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
    // A creation time of zero or less counts as not given. If a twin is stored, insert() puts the
    // twin's time in its place.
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
    state_->erase(twin);
    if (persistent) state_->persist();
}

void CookieStorage::removeAllCookies() {
    std::lock_guard lock(state_->mutex);
    // Loading first sets `loaded`; without it, a later call could read the old file and bring the
    // cookies back.
    state_->loadIfNeeded();
    state_->clear();
    state_->persist();
}

std::vector<Cookie> CookieStorage::allCookies() const {
    std::lock_guard lock(state_->mutex);
    state_->loadIfNeeded();
    double current = state_->now();
    std::vector<const Entry*> entries;
    for (const auto& entry : state_->entries) {
        if (!isExpired(entry.cookie, current)) entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return olderFirst(*a, *b); });
    std::vector<Cookie> cookies;
    cookies.reserve(entries.size());
    for (const Entry* entry : entries) cookies.push_back(entry->cookie);
    return cookies;
}

void CookieStorage::flush() {
    std::unique_lock lock(state_->mutex);
    state_->waitUntilWritten(lock);
}

void CookieStorage::setPersistenceFolder(const std::filesystem::path& folder) {
    std::unique_lock lock(state_->mutex);
    state_->waitUntilWritten(lock);  // the changes made so far belong to the old folder
    state_->folder = folder;
    // No persist() follows, so the file in the old folder keeps its cookies.
    state_->clear();
    state_->loaded = false;
}

std::filesystem::path CookieStorage::persistenceFile() const {
    std::lock_guard lock(state_->mutex);
    return state_->file();
}

void CookieStorage::setClock(std::function<double()> now) {
    std::lock_guard lock(state_->mutex);
    // Calling an empty std::function throws, so an empty one selects the system clock instead.
    state_->clock = now ? std::move(now) : std::function<double()>(systemNow);
}

void CookieStorage::reset() {
    std::unique_lock lock(state_->mutex);
    state_->waitUntilWritten(lock);  // a new process finds what this one wrote
    state_->clear();
    state_->nextSequence = 0;
    state_->loaded = false;
    state_->folder.reset();
    state_->clock = systemNow;
}

}  // namespace brontalzel::platform
