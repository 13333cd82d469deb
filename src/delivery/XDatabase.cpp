/*
 * Builds the error log store from the top down on demand: the context asks for the coordinator,
 * which asks for the model, which tries the host app before the library. Each result is kept for
 * the life of the object, so later calls return the same piece.
 */
#include "delivery/XDatabase.h"

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

namespace brontalzel {

namespace {

constexpr const char* kModelName = "BrontalZelSDKDB";
constexpr const char* kModelType = "momd";
constexpr const char* kStoreFileName = "BrontalZelSDKDB.sqlite";
constexpr const char* kEntityName = "ErrorLogs";

}  // namespace

std::shared_ptr<XDatabase> XDatabase::create() { return std::shared_ptr<XDatabase>(new XDatabase()); }

std::shared_ptr<XManagedObjectContext> XDatabase::managedObjectContext() {
    if (!contextTried_) {
        // Raised before the attempt, so a failure is remembered: later calls return the null
        // pointer instead of trying to open the store again.
        contextTried_ = true;
        context_ = XManagedObjectContext::create(persistentStoreCoordinator());
    }
    return context_;
}

std::shared_ptr<const XManagedObjectModel> XDatabase::managedObjectModel() {
    if (modelTried_) return model_;
    modelTried_ = true;
    model_ = hostModel();
    if (!model_) model_ = XManagedObjectModel::errorLogsModel();
    return model_;
}

// The host app may ship its own model of the store; one that does not serve
// costs a log line, and the library's own model takes its place.
std::shared_ptr<const XManagedObjectModel> XDatabase::hostModel() const {
    const auto file = platform::Bundle::hostApp().pathForResource(kModelName, kModelType);
    // A missing file is no error and leaves no log line; one that is present but unusable does.
    if (!file) return nullptr;
    auto model = XManagedObjectModel::modelWithContentsOfFile(*file);
    // Being readable is not enough: the model must also define "ErrorLogs" with the attributes the
    // coordinator class lists.
    if (!model || !model->definesEntity(kEntityName, XPersistentStoreCoordinator::errorLogsAttributes())) {
        platform::systemLog("Error log store: the app's data model %s.%s cannot be read or defines no %s; the "
                            "library's own model is used",
                            kModelName, kModelType, kEntityName);
        return nullptr;
    }
    return model;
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
    // Asking for the context may set up the whole stack, even when there turns out to be nothing
    // to save.
    const auto context = managedObjectContext();
    if (context && context->hasChanges()) context->save();
}

}  // namespace brontalzel
