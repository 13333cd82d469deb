/*
 * Queues error records in memory until save() hands the whole queue to the coordinator.
 */
#include "delivery/XManagedObjectContext.h"

#include <utility>

namespace brontalzel {

std::shared_ptr<XManagedObjectContext> XManagedObjectContext::create(
    std::shared_ptr<XPersistentStoreCoordinator> coordinator) {
    // save() uses the coordinator unchecked, so no context may exist without one.
    if (!coordinator) return nullptr;
    return std::shared_ptr<XManagedObjectContext>(new XManagedObjectContext(std::move(coordinator)));
}

XManagedObjectContext::XManagedObjectContext(std::shared_ptr<XPersistentStoreCoordinator> coordinator)
    : coordinator_(std::move(coordinator)) {}

void XManagedObjectContext::insertErrorLogs(ErrorLogs record) { inserted_.push_back(std::move(record)); }

bool XManagedObjectContext::save() {
    if (!coordinator_->appendErrorLogs(inserted_)) return false;
    // Emptied only after a successful append, so a second save cannot write the same records
    // twice.
    inserted_.clear();
    return true;
}

}  // namespace brontalzel
