#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace brontalzel::platform {

using UserInfoValue = std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<void>>;

struct UserInfo {
    std::map<std::string, UserInfoValue> values;

    // bool -> "1"/"0", numbers as text; none for a missing key, an object or monostate.
    std::optional<std::string> text(const std::string& key) const;
    std::optional<int64_t> integer(const std::string& key) const;
    bool boolean(const std::string& key) const;
    bool contains(const std::string& key) const;
};

struct Notification {
    std::string name;
    const void* sender = nullptr;
    UserInfo userInfo;
};

using ObserverToken = uint64_t;

// Observers by name and sender. Delivery is synchronous on the posting
// thread, in registration order, with no lock held. Registration and removal
// are thread-safe and safe inside a handler: an observer removed during a
// post is not called afterwards in it; one added during a post is not called
// in it.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // observer: an identity key (usually `this`); sender nullptr = any sender;
    // an empty name observes every notification.
    ObserverToken addObserver(const void* observer, const std::string& name, const void* sender,
                              Handler handler);
    void removeObserver(const void* observer);  // all of its registrations
    void removeObserver(const void* observer, const std::string& name);  // empty name: all names
    void removeToken(ObserverToken token);
    void post(const std::string& name, const void* sender = nullptr, UserInfo userInfo = {});  // sync, posting thread
    void reset();  // removes every observer

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brontalzel::platform
