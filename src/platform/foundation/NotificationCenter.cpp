/*
 * Delivers named notifications to registered handlers and reads loosely typed values out of their
 * user info. addObserver appends a registration to one mutex-guarded list; post copies the
 * matching ones under the lock, then calls their handlers one after another, in order of
 * registration, on the posting thread and without the lock. Removals go through removeWhere, which
 * both unlists a registration and clears its active flag, so that a post already holding a copy
 * passes it over. Handlers may therefore add, remove or post from inside a call.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace brontalzel::platform {

namespace {

// Joins lambdas into one callable by inheriting the call operator of each. std::visit then picks
// by the stored type, and a type left without a fitting lambda fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Shortest text that reads back as the same double ("1.5", "2", "1e+21").
std::string shortestText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Casting a double outside int64_t's range is undefined, so such values stop at the ends: 1e19
// gives the maximum, -1e19 the minimum. NaN gives 0, and a fraction is cut towards zero, -2.9 to
// -2.
int64_t saturatedInteger(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 9223372036854775807.0;  // rounds to 2^63
    if (value >= kLimit) return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace

std::optional<std::string> UserInfo::text(const std::string& key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return std::visit(Overloaded{
                          [](std::monostate) -> std::optional<std::string> { return std::nullopt; },
                          [](bool b) -> std::optional<std::string> { return std::string(b ? "1" : "0"); },
                          [](int64_t n) -> std::optional<std::string> { return std::to_string(n); },
                          [](double d) -> std::optional<std::string> { return shortestText(d); },
                          [](const std::string& s) -> std::optional<std::string> { return s; },
                          [](const std::shared_ptr<void>&) -> std::optional<std::string> { return std::nullopt; },
                      },
                      found->second);
}

std::optional<int64_t> UserInfo::integer(const std::string& key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return std::visit(Overloaded{
                          [](std::monostate) -> std::optional<int64_t> { return std::nullopt; },
                          [](bool b) -> std::optional<int64_t> { return b ? 1 : 0; },
                          [](int64_t n) -> std::optional<int64_t> { return n; },
                          [](double d) -> std::optional<int64_t> { return saturatedInteger(d); },
                          [](const std::string& s) -> std::optional<int64_t> { return integerValue(s); },
                          [](const std::shared_ptr<void>&) -> std::optional<int64_t> { return std::nullopt; },
                      },
                      found->second);
}

// Unlike text and integer, this has no "none": a missing key reads as false, and an object counts
// as true when its pointer is not null.
bool UserInfo::boolean(const std::string& key) const {
    auto found = values.find(key);
    if (found == values.end()) return false;
    return std::visit(Overloaded{
                          [](std::monostate) { return false; },
                          [](bool b) { return b; },
                          [](int64_t n) { return n != 0; },
                          [](double d) { return d != 0; },
                          [](const std::string& s) { return boolValue(s); },
                          [](const std::shared_ptr<void>& object) { return object != nullptr; },
                      },
                      found->second);
}

bool UserInfo::contains(const std::string& key) const {
    return values.count(key) != 0;
}

namespace {

struct Registration {
    ObserverToken token;
    const void* observer;
    std::string name;
    const void* sender;
    NotificationCenter::Handler handler;
    // Cleared on removal, so a post already under way skips it.
    std::atomic<bool> active{true};

    // An empty name or a null sender in the registration matches anything: one with name "" and
    // sender A receives every post by A. Senders are compared by address and never dereferenced.
    bool matches(const std::string& postedName, const void* postedSender) const {
        return (name.empty() || name == postedName) && (sender == nullptr || sender == postedSender);
    }
};

}  // namespace

struct NotificationCenter::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<Registration>> registrations;
    ObserverToken nextToken = 1;

    // Deactivates and unlists what `removed` picks; the handlers are released
    // outside the lock, as their captures may post or register again.
    template <class Pick>
    void removeWhere(Pick removed) {
        std::vector<std::shared_ptr<Registration>> released;
        {
            // In place, the kept ones in their order: a removal that finds
            // nothing allocates nothing.
            std::lock_guard lock(mutex);
            // Closes the gaps in one walk: with A, B, C and B removed, A stays, C moves into the
            // second slot and the erase drops the emptied third.
            auto kept = registrations.begin();
            for (auto& registration : registrations) {
                if (removed(*registration)) {
                    registration->active = false;
                    released.push_back(std::move(registration));
                } else {
                    if (&*kept != &registration) *kept = std::move(registration);
                    ++kept;
                }
            }
            registrations.erase(kept, registrations.end());
        }
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() : state_(std::make_unique<State>()) {}

NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(const void* observer, const std::string& name, const void* sender,
                                              Handler handler) {
    // Tokens count up from 1, so 0 marks a refused registration and removeToken(0) finds nothing.
    if (!handler) return 0;
    std::lock_guard lock(state_->mutex);
    auto registration = std::make_shared<Registration>();
    registration->token = state_->nextToken++;
    registration->observer = observer;
    registration->name = name;
    registration->sender = sender;
    registration->handler = std::move(handler);
    state_->registrations.push_back(registration);
    return registration->token;
}

void NotificationCenter::removeObserver(const void* observer) {
    state_->removeWhere([&](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    // An empty name takes all of the observer's registrations, but a given name leaves those made
    // under the empty name in place.
    state_->removeWhere([&](const Registration& r) { return r.observer == observer && (name.empty() || r.name == name); });
}

void NotificationCenter::removeToken(ObserverToken token) {
    state_->removeWhere([&](const Registration& r) { return r.token == token; });
}

void NotificationCenter::reset() {
    state_->removeWhere([](const Registration&) { return true; });
}

void NotificationCenter::post(const std::string& name, const void* sender, UserInfo userInfo) {
    // Shared ownership keeps each handler alive through its call, even when it removes itself. An
    // observer added by a handler is not in this list and first hears a later post.
    std::vector<std::shared_ptr<Registration>> receivers;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& r : state_->registrations) {
            if (r->matches(name, sender)) receivers.push_back(r);
        }
    }
    if (receivers.empty()) return;
    const Notification notification{name, sender, std::move(userInfo)};
    for (const auto& r : receivers) {
        // Removal from another thread does not wait for a call already begun, so a handler may
        // still be running after its observer was removed.
        if (r->active) r->handler(notification);
    }
}

}  // namespace brontalzel::platform
