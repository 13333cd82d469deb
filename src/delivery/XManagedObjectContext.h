#pragma once

#include <memory>
#include <vector>

#include "delivery/ErrorLogs.h"
#include "delivery/XPersistentStoreCoordinator.h"

namespace brontalzel {

// Records inserted into the error log store and not saved yet. Used on one
// thread only, within one write.
class XManagedObjectContext {
public:
    // A context on `coordinator`; none without one.
    static std::shared_ptr<XManagedObjectContext> create(std::shared_ptr<XPersistentStoreCoordinator> coordinator);

    void insertErrorLogs(ErrorLogs record);
    bool hasChanges() const { return !inserted_.empty(); }
    // Writes the inserted records to the store, all or none. True when they
    // were written; otherwise they stay inserted (nothing retries them).
    bool save();

private:
    explicit XManagedObjectContext(std::shared_ptr<XPersistentStoreCoordinator> coordinator);

    std::shared_ptr<XPersistentStoreCoordinator> coordinator_;
    std::vector<ErrorLogs> inserted_;
};

}  // namespace brontalzel
