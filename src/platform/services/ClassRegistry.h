#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>

namespace brontalzel::platform {

// Lookup of classes by name, the way a host links optional libraries beside
// this one: whoever provides a class registers a factory under its name, and
// the library asks for it by name at run time. Nothing is ever loaded from
// disk. A class is registered with the interface type its users ask for; a
// request for another type finds nothing. Thread-safe.
class ClassRegistry {
public:
    static ClassRegistry& shared();

    template <class T>
    void registerClass(const std::string& name, std::function<std::shared_ptr<T>()> factory) {
        if (!factory) return;
        add(name, Entry{std::type_index(typeid(T)),
                        [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); }});
    }
    void unregisterClass(const std::string& name);

    // True when a class of that name is registered, whatever its type.
    bool hasClass(const std::string& name) const;

    // A new instance; none when the name is unknown, registered for another
    // type, or the factory made nothing.
    template <class T>
    std::shared_ptr<T> instantiate(const std::string& name) const {
        auto made = make(name, std::type_index(typeid(T)));
        return std::static_pointer_cast<T>(made);
    }

    void reset();  // tests: forgets every class

private:
    struct Entry {
        std::type_index type;
        std::function<std::shared_ptr<void>()> factory;
    };

    void add(const std::string& name, Entry entry);
    std::shared_ptr<void> make(const std::string& name, std::type_index type) const;

    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace brontalzel::platform
