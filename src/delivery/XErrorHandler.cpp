/*
 * Stamps an error with the time and passes it through a fresh database: the context only holds the
 * inserted record, and saveContext() is what sends it to the store.
 */
#include "delivery/XErrorHandler.h"

#include <chrono>

#include "delivery/XDatabase.h"

namespace brontalzel {

namespace {

// Seconds since the system clock's epoch, fraction kept.
double currentDate() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

void XErrorHandler::addErrorWithErrorId(const std::string& errorId, const std::string& errorDescription) {
    const auto database = XDatabase::create();
    const auto context = database->managedObjectContext();
    if (!context) return;
    context->insertErrorLogs(ErrorLogs{errorId, errorDescription, currentDate()});
    database->saveContext();
}

}  // namespace brontalzel
