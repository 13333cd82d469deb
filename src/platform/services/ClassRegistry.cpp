#include "platform/services/ClassRegistry.h"

namespace brontalzel::platform {

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::add(const std::string& name, Entry entry) {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(name, std::move(entry));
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
        if (found == entries_.end() || found->second.type != type) return nullptr;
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
