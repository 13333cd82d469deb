#pragma once

#include <filesystem>
#include <memory>

#include "delivery/XManagedObjectContext.h"
#include "delivery/XManagedObjectModel.h"
#include "delivery/XPersistentStoreCoordinator.h"

namespace brontalzel {

// The error log store's stack, set up piece by piece on first use: the data
// model (the host app's "BrontalZelSDKDB.momd" when it ships one that
// serves, else the library's own), the SQLite store
// "BrontalZelSDKDB.sqlite" in the app's documents folder, and a context on
// it. A piece that cannot be made stays missing (the reason goes to the
// system log once) and so do the pieces built on it.
class XDatabase {
public:
    static std::shared_ptr<XDatabase> create();

    // None when the store has no coordinator.
    std::shared_ptr<XManagedObjectContext> managedObjectContext();
    // Always a model: the host app's, or the library's own.
    std::shared_ptr<const XManagedObjectModel> managedObjectModel();
    // None when the store file cannot be opened as this store's own.
    std::shared_ptr<XPersistentStoreCoordinator> persistentStoreCoordinator();

    std::filesystem::path applicationDocumentsDirectory() const;
    // Saves the context when it exists and has changes.
    void saveContext();

private:
    XDatabase() = default;
    std::shared_ptr<const XManagedObjectModel> hostModel() const;

    std::shared_ptr<const XManagedObjectModel> model_;
    std::shared_ptr<XPersistentStoreCoordinator> coordinator_;
    std::shared_ptr<XManagedObjectContext> context_;
    bool modelTried_ = false;
    bool coordinatorTried_ = false;
    bool contextTried_ = false;
};

}  // namespace brontalzel
