/*
 * Keeps a process-wide table of factories by class name, plus a second table of the interface type
 * each name must have. Both a new registration and a new expectation run the same type check, so
 * the order in which they arrive does not matter. Making an instance looks the entry up under the
 * mutex and runs its factory after release.
 */
#include "platform/services/ClassRegistry.h"

#include "platform/foundation/Log.h"

namespace brontalzel::platform {

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::add(const std::string& name, Entry entry) {
    std::lock_guard lock(mutex_);
    if (!fitsExpectation(name, entry.type)) return;
    // A second registration of the same name that fits replaces the first.
    entries_.insert_or_assign(name, std::move(entry));
}

void ClassRegistry::expect(const std::string& name, Expectation expectation) {
    std::lock_guard lock(mutex_);
    expectations_.insert_or_assign(name, std::move(expectation));
    auto found = entries_.find(name);
    if (found != entries_.end() && !fitsExpectation(name, found->second.type)) entries_.erase(found);
}

bool ClassRegistry::fitsExpectation(const std::string& name, std::type_index type) const {
    auto expected = expectations_.find(name);
    if (expected == expectations_.end() || expected->second.type == type) return true;
    systemLog("ClassRegistry: \"%s\" must be registered as %s, the type it is asked for by; this registration "
              "is refused.",
              name.c_str(), expected->second.typeName.c_str());
    return false;
}

void ClassRegistry::unregisterClass(const std::string& name) {
    std::lock_guard lock(mutex_);
    entries_.erase(name);
}

bool ClassRegistry::hasClass(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return entries_.count(name) != 0;
}

std::shared_ptr<void> ClassRegistry::make(const std::string& name, std::type_index type) const {
    std::function<std::shared_ptr<void>()> factory;
    {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(name);
        // The type must match exactly, because instantiate() casts the untyped pointer back to
        // that type without a check.
        if (found == entries_.end() || found->second.type != type) return nullptr;
        // A copy, so the factory stays alive if another thread unregisters the name meanwhile.
        factory = found->second.factory;
    }
    // Run outside the lock: a factory may itself look classes up.
    return factory();
}

void ClassRegistry::reset() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace brontalzel::platform
