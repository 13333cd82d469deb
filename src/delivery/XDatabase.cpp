#include "delivery/XDatabase.h"

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

namespace brontalzel {

namespace {

constexpr const char* kModelName = "BrontalZelSDKDB";
constexpr const char* kModelType = "momd";
constexpr const char* kStoreFileName = "BrontalZelSDKDB.sqlite";

}  // namespace

std::shared_ptr<XDatabase> XDatabase::create() { return std::shared_ptr<XDatabase>(new XDatabase()); }

std::shared_ptr<XManagedObjectContext> XDatabase::managedObjectContext() {
    if (!contextTried_) {
        contextTried_ = true;
        context_ = XManagedObjectContext::create(persistentStoreCoordinator());
    }
    return context_;
}

std::shared_ptr<const XManagedObjectModel> XDatabase::managedObjectModel() {
    if (modelTried_) return model_;
    modelTried_ = true;
    const auto file = platform::Bundle::hostApp().pathForResource(kModelName, kModelType);
    if (!file) {
        platform::systemLog("Error log store: the app bundle has no data model %s.%s; errors are not stored",
                            kModelName, kModelType);
        return nullptr;
    }
    model_ = XManagedObjectModel::modelWithContentsOfFile(*file);
    if (!model_) {
        platform::systemLog("Error log store: the data model %s.%s cannot be read; errors are not stored", kModelName,
                            kModelType);
    }
    return model_;
}

std::shared_ptr<XPersistentStoreCoordinator> XDatabase::persistentStoreCoordinator() {
    if (coordinatorTried_) return coordinator_;
    coordinatorTried_ = true;
    const auto model = managedObjectModel();
    if (model) {
        coordinator_ = XPersistentStoreCoordinator::create(model, applicationDocumentsDirectory() / kStoreFileName);
    }
    return coordinator_;
}

std::filesystem::path XDatabase::applicationDocumentsDirectory() const { return platform::documentsFolder(); }

void XDatabase::saveContext() {
    const auto context = managedObjectContext();
    if (context && context->hasChanges()) context->save();
}

}  // namespace brontalzel
