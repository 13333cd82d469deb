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

    // Declares the one type a name is asked for by, so that a mistaken
    // registration (the concrete class instead of the interface) fails where
    // it is made, not at the first use: a registration of `name` under any
    // other type is refused, and so is one already there, each with a line in
    // the system log naming `typeName`, the type expected.
    template <class T>
    void expectInterface(const std::string& name, const std::string& typeName) {
        expect(name, Expectation{std::type_index(typeid(T)), typeName});
    }

    // True when a class of that name is registered, whatever its type.
    bool hasClass(const std::string& name) const;

    // A new instance; none when the name is unknown, registered for another
    // type, or the factory made nothing.
    template <class T>
    std::shared_ptr<T> instantiate(const std::string& name) const {
        auto made = make(name, std::type_index(typeid(T)));
        return std::static_pointer_cast<T>(made);
    }

    void reset();  // tests: forgets every class (the declared interfaces stay)

private:
    struct Entry {
        std::type_index type;
        std::function<std::shared_ptr<void>()> factory;
    };

    struct Expectation {
        std::type_index type;
        std::string typeName;
    };

    void add(const std::string& name, Entry entry);
    void expect(const std::string& name, Expectation expectation);
    // Under the lock: false, with the system-log line, when `type` is not the
    // one declared for `name`.
    bool fitsExpectation(const std::string& name, std::type_index type) const;
    std::shared_ptr<void> make(const std::string& name, std::type_index type) const;

    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, Expectation> expectations_;
};

}  // namespace brontalzel::platform
