#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "delivery/ErrorLogs.h"
#include "delivery/XManagedObjectModel.h"

struct sqlite3;
struct sqlite3_stmt;

namespace brontalzel {

// The SQLite store of the error log: one table "ErrorLogs" in one file.
// Every value reaches SQLite through a bound parameter.
class XPersistentStoreCoordinator {
public:
    // A coordinator for `model` with its store in `storeFile`, created when
    // missing or empty. None, with the reason in the system log, when the
    // model does not define "ErrorLogs" with errorId and errorDesc (string)
    // and timeStamp (date), or when the file cannot be opened as that store.
    // The store marks its file (SQLite's application id); a file without
    // that mark, whatever it holds, is only read and left as it is.
    static std::shared_ptr<XPersistentStoreCoordinator> create(const std::shared_ptr<const XManagedObjectModel>& model,
                                                               const std::filesystem::path& storeFile);
    ~XPersistentStoreCoordinator();
    XPersistentStoreCoordinator(const XPersistentStoreCoordinator&) = delete;
    XPersistentStoreCoordinator& operator=(const XPersistentStoreCoordinator&) = delete;

    // The attributes the model must give "ErrorLogs".
    static const std::vector<XManagedObjectModel::Attribute>& errorLogsAttributes();

    // Appends the records in one transaction: all of them or, with the reason
    // in the system log, none.
    bool appendErrorLogs(const std::vector<ErrorLogs>& records);

private:
    XPersistentStoreCoordinator(sqlite3* database, sqlite3_stmt* insert);
    bool insert(const ErrorLogs& record);
    bool execute(const char* statement);

    sqlite3* database_;
    sqlite3_stmt* insert_;
};

}  // namespace brontalzel
