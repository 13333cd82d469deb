/*
 * Keeps error records in a single SQLite file, through one open connection and one prepared insert
 * that live as long as the coordinator. The factory checks the data model first, then opens the
 * file, decides by its mark whether it may be used, and prepares the insert. Only when all of that
 * succeeds does a coordinator exist, so its methods rely on both handles being valid. Appending
 * wraps a whole batch in one transaction and reuses the same insert statement for each record.
 */
#include "delivery/XPersistentStoreCoordinator.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "platform/foundation/Log.h"

namespace brontalzel {

namespace {

constexpr const char* kEntityName = "ErrorLogs";

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS ErrorLogs ("
    "id INTEGER PRIMARY KEY, errorId TEXT, errorDesc TEXT, timeStamp REAL)";

constexpr const char* kInsert = "INSERT INTO ErrorLogs (errorId, errorDesc, timeStamp) VALUES (?1, ?2, ?3)";

// Another writer of the same file (another thread's write) holds its lock
// only for one short transaction.
constexpr int kBusyTimeoutMilliseconds = 2000;

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text need not outlive the
// binding. The length is passed in bytes, so no terminator is searched for.
bool bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

// The message describes the latest call on the connection, so log before running anything else on
// it, such as a rollback. A null database means SQLite could not allocate even the handle.
void logStoreFailure(const char* what, sqlite3* database) {
    platform::systemLog("Error log store: %s: %s", what, database ? sqlite3_errmsg(database) : "out of memory");
}

// The mark this store sets in its file's header, so that it never mistakes
// another program's database for its own: "BZEL".
constexpr int32_t kApplicationId = 0x425A454C;

std::optional<int64_t> applicationId(sqlite3* database) {
    sqlite3_stmt* statement = nullptr;
    std::optional<int64_t> id;
    if (sqlite3_prepare_v2(database, "PRAGMA application_id", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        id = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return id;
}

// Only reads: a file that is not ours is never written to.
bool isOwnStore(sqlite3* database) { return applicationId(database) == kApplicationId; }

// Marks a new, empty file as this store and creates its table, in one transaction.
bool makeOwnStore(sqlite3* database) {
    const std::string statements = "BEGIN IMMEDIATE; PRAGMA application_id = " + std::to_string(kApplicationId) +
                                   "; " + kCreateTable + "; COMMIT";
    if (sqlite3_exec(database, statements.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    // sqlite3_exec stops at the first failing statement and may leave the transaction open. If
    // BEGIN itself failed there is nothing to roll back, and the ignored result does no harm.
    sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace

const std::vector<XManagedObjectModel::Attribute>& XPersistentStoreCoordinator::errorLogsAttributes() {
    static const std::vector<XManagedObjectModel::Attribute> attributes = {
        {"errorId", "string"}, {"errorDesc", "string"}, {"timeStamp", "date"}};
    return attributes;
}

std::shared_ptr<XPersistentStoreCoordinator> XPersistentStoreCoordinator::create(
    const std::shared_ptr<const XManagedObjectModel>& model, const std::filesystem::path& storeFile) {
    // Checked before the path is touched, so an unsuitable model leaves no file behind.
    if (!model || !model->definesEntity(kEntityName, errorLogsAttributes())) {
        platform::systemLog("Error log store: the data model defines no entity %s with errorId, errorDesc and timeStamp",
                            kEntityName);
        return nullptr;
    }
    // A file that already holds something must be this store's own; a new or
    // empty one becomes it.
    std::error_code error;
    // Must be read before the open below, which may create the file. If the size cannot be read,
    // file_size returns its largest value, so the file counts as claimed and is only checked, not
    // written.
    const bool claimed = std::filesystem::exists(storeFile, error) && std::filesystem::file_size(storeFile, error) > 0;
    sqlite3* database = nullptr;
    // With SQLITE_OPEN_NOFOLLOW the open fails when the path is a symbolic link.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(storeFile.c_str(), &database, flags, nullptr) != SQLITE_OK) {
        logStoreFailure("cannot open the store file", database);
        // SQLite usually hands out a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(database);
        return nullptr;
    }
    sqlite3_busy_timeout(database, kBusyTimeoutMilliseconds);
    if (claimed ? !isOwnStore(database) : !makeOwnStore(database)) {
        platform::systemLog("Error log store: %s is not an error log store; it is left as it is", storeFile.c_str());
        sqlite3_close(database);
        return nullptr;
    }
    sqlite3_stmt* insert = nullptr;
    // Preparing also resolves the table and its columns, so a file with the right mark but another
    // schema is turned away here instead of at the first append.
    if (sqlite3_prepare_v2(database, kInsert, -1, &insert, nullptr) != SQLITE_OK) {
        logStoreFailure("the file is not an error log store", database);
        sqlite3_finalize(insert);
        sqlite3_close(database);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. From here the coordinator owns both
    // handles.
    return std::shared_ptr<XPersistentStoreCoordinator>(new XPersistentStoreCoordinator(database, insert));
}

XPersistentStoreCoordinator::XPersistentStoreCoordinator(sqlite3* database, sqlite3_stmt* insert)
    : database_(database), insert_(insert) {}

XPersistentStoreCoordinator::~XPersistentStoreCoordinator() {
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(insert_);
    sqlite3_close(database_);
}

bool XPersistentStoreCoordinator::appendErrorLogs(const std::vector<ErrorLogs>& records) {
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here, before
    // any record is inserted. An empty list commits an empty transaction and returns true.
    if (!execute("BEGIN IMMEDIATE")) {
        logStoreFailure("the records were not saved", database_);
        return false;
    }
    for (const ErrorLogs& record : records) {
        if (!insert(record)) {
            logStoreFailure("the records were not saved", database_);
            execute("ROLLBACK");
            return false;
        }
    }
    if (!execute("COMMIT")) {
        logStoreFailure("the records were not saved", database_);
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail on
        // this connection.
        execute("ROLLBACK");
        return false;
    }
    return true;
}

bool XPersistentStoreCoordinator::insert(const ErrorLogs& record) {
    // SQLite rejects bindings on a statement that is still running, and a reset alone keeps the
    // old values, hence both calls before binding.
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    const bool bound = bindText(insert_, 1, record.errorId) && bindText(insert_, 2, record.errorDesc) &&
                       sqlite3_bind_double(insert_, 3, record.timeStamp) == SQLITE_OK;
    const bool done = bound && sqlite3_step(insert_) == SQLITE_DONE;
    // Ends the run after a failed step too, so the statement is not left active when the caller
    // commits or rolls back.
    sqlite3_reset(insert_);
    return done;
}

bool XPersistentStoreCoordinator::execute(const char* statement) {
    return sqlite3_exec(database_, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace brontalzel
