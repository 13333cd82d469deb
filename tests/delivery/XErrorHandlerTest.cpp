/*
 * Tests the error log from the call that reports an error down to the bytes on disk. Records go in
 * through XErrorHandler, or through an XDatabase context where unsaved changes matter, and come
 * back over a separate SQLite connection, so only what really reached the file counts. A model
 * file in the host's bundle describes the table, and the library's own model takes over where that
 * file is absent or unusable. The system log is the second thing observed: successful writes leave
 * it empty, while refused models and failed writes must show up there.
 */
#include "delivery/XErrorHandler.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "delivery/DeliveryTest.h"
#include "delivery/XDatabase.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"

namespace brontalzel {
namespace {

// The smallest model that serves: one entity with the three attributes and their types. The
// refused models further down each depart from it in one way or another.
constexpr const char* kModel = R"({"entities": [{"name": "ErrorLogs", "attributes": [
    {"name": "errorId", "type": "string"},
    {"name": "errorDesc", "type": "string"},
    {"name": "timeStamp", "type": "date"}]}]})";

// Seconds since 1970 with fractions, the same scale as the stored time stamps, so the two can be
// compared directly.
double wallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string readFile(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are, which the before and after comparisons of foreign
    // files depend on.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A host app with its own bundle folder; the store lands in the test's
// documents folder.
class ErrorLogStoreTest : public test::DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        bundle = temporaryFolder() / "HostApp";
        // The folder has to exist before shipModel() runs, since an output stream creates a file
        // but not the folders above it.
        std::filesystem::create_directories(bundle);
        platform::Bundle::hostApp().setResourcePath(bundle);
    }

    // The unnamed stream is closed at the end of the statement, so the model is completely on disk
    // before the library looks for it.
    void shipModel(const std::string& text) { std::ofstream(bundle / "BrontalZelSDKDB.momd") << text; }

    std::filesystem::path storeFile() const { return platform::documentsFolder() / "BrontalZelSDKDB.sqlite"; }

    // Runs one statement on the store file, as another program would.
    void executeOnStore(const char* statement) {
        // A failed assertion leaves only this helper; the calling test goes on. sqlite3_exec()
        // runs every statement in the text in turn, which callers use to create and fill a table
        // in one call.
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(storeFile().c_str(), &database), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
        sqlite3_close(database);
    }

    // Every record in the store, in the order written; none when the store
    // file does not exist.
    std::optional<std::vector<ErrorLogs>> storedRecords() const {
        // Separates a store that was never created from one that exists without records, which
        // comes back as an empty list.
        if (!std::filesystem::exists(storeFile())) return std::nullopt;
        sqlite3* database = nullptr;
        std::vector<ErrorLogs> records;
        // Opened for reading only, so looking at the store can neither create the file nor change
        // it.
        EXPECT_EQ(sqlite3_open_v2(storeFile().c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* select = nullptr;
        // Sorting by the row id gives the order of writing, which time stamps could not guarantee
        // when two of them are equal.
        EXPECT_EQ(sqlite3_prepare_v2(database, "SELECT errorId, errorDesc, timeStamp FROM ErrorLogs ORDER BY id", -1,
                                     &select, nullptr),
                  SQLITE_OK);
        // The statement stays null when preparing it failed, and the loop is then skipped after
        // the failure has been recorded.
        while (select && sqlite3_step(select) == SQLITE_ROW) {
            auto text = [select](int column) {
                // Pointer and byte count are used instead of a C string, so a text with a NUL
                // inside comes back whole. The pointer may be null for an empty value, hence the
                // fallback, and it is fetched before the length, as SQLite wants it.
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, column));
                return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select, column)));
            };
            records.push_back({text(0), text(1), sqlite3_column_double(select, 2)});
        }
        // The statement goes first, because sqlite3_close() refuses to close a connection that
        // still has one open.
        sqlite3_finalize(select);
        sqlite3_close(database);
        return records;
    }

    bool systemLogMentions(const std::string& part) const {
        for (const auto& line : systemLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path bundle;
};

TEST_F(ErrorLogStoreTest, TwoWritesGiveTwoRecordsWithTheirOwnTimeStampsInOneFile) {
    shipModel(kModel);
    // Three clock readings enclose the two writes. The comparisons allow equality, since the clock
    // need not advance between neighbouring calls.
    const double before = wallClock();
    XErrorHandler::addErrorWithErrorId("E1", "first failure");
    const double between = wallClock();
    XErrorHandler::addErrorWithErrorId("E2", "second failure");
    const double after = wallClock();

    const auto records = storedRecords();
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].errorId, "E1");
    EXPECT_EQ((*records)[0].errorDesc, "first failure");
    EXPECT_EQ((*records)[1].errorId, "E2");
    EXPECT_EQ((*records)[1].errorDesc, "second failure");
    EXPECT_GE((*records)[0].timeStamp, before);
    EXPECT_LE((*records)[0].timeStamp, between);
    EXPECT_GE((*records)[1].timeStamp, between);
    EXPECT_LE((*records)[1].timeStamp, after);
    // A write that works says nothing in the system log, so any line here points to a hidden
    // problem.
    EXPECT_TRUE(systemLines().empty());
}

TEST_F(ErrorLogStoreTest, TextsAreStoredAsGivenNeverAsSql) {
    shipModel(kModel);
    // The rows cover quotes and SQL, a parameter marker, printf directives, an embedded NUL, UTF-8
    // and empty texts. The length 10 is spelled out because a plain literal would end at the NUL,
    // leaving 3 characters. The split before the e is needed too, since the hexadecimal escape
    // would otherwise take that letter as another digit.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"x'); DROP TABLE ErrorLogs; --", "\"quoted\" and 'single'"},
        {"?1", "%s %n \\"},
        {std::string("nul\0inside", 10), "gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93"},
        {"", ""},
    };
    for (const auto& [id, description] : texts) XErrorHandler::addErrorWithErrorId(id, description);

    const auto records = storedRecords();
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ((*records)[i].errorId, texts[i].first) << i;
        EXPECT_EQ((*records)[i].errorDesc, texts[i].second) << i;
    }
}

// The library ships its own model: a host that ships none keeps its errors.
TEST_F(ErrorLogStoreTest, WithoutAHostModelErrorsAreKeptWithTheLibrarysOwn) {
    XErrorHandler::addErrorWithErrorId("E1", "kept");
    XErrorHandler::addErrorWithErrorId("E2", "kept too");

    const auto records = storedRecords();
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[1].errorDesc, "kept too");
    // A missing host model is a normal case and is not logged, unlike a model that is there but
    // cannot be used.
    EXPECT_TRUE(systemLines().empty());
}

// A store that cannot be written (here a folder stands where its file goes)
// costs one log line a write, naming no record text, and nothing else.
TEST_F(ErrorLogStoreTest, AStoreThatCannotBeWrittenCostsOneLineAWrite) {
    std::filesystem::create_directories(storeFile());
    XErrorHandler::addErrorWithErrorId("E1", "lost");
    XErrorHandler::addErrorWithErrorId("E2", "lost too");

    EXPECT_EQ(systemLines().size(), 2u);
    // Both descriptions begin with this word, so one search covers the two writes.
    EXPECT_FALSE(systemLogMentions("lost"));
    EXPECT_TRUE(std::filesystem::is_directory(storeFile()));
}

// One host model and whether it is accepted. The name becomes part of the test's name, so it may
// hold only letters and digits.
struct ModelCase {
    const char* name = "";
    std::string model;
    bool serves = false;
};

class ErrorLogStoreModelTest : public ErrorLogStoreTest, public ::testing::WithParamInterface<ModelCase> {};

// A host model serves when it defines the entity; one that does not costs a
// log line and gives way to the library's own, so the error is kept all the same.
TEST_P(ErrorLogStoreModelTest, AHostModelServesOnlyWhenItDefinesTheEntity) {
    shipModel(GetParam().model);
    XErrorHandler::addErrorWithErrorId("E1", "text");
    const auto records = storedRecords();
    ASSERT_TRUE(records.has_value());
    // The count is the same for both outcomes; only the log tells which model was used.
    EXPECT_EQ(records->size(), 1u);
    if (GetParam().serves) {
        EXPECT_TRUE(systemLines().empty());
    } else {
        EXPECT_TRUE(systemLogMentions("the library's own model is used"));
    }
}

// Accepted models may carry further keys, entities and attributes in any order. The refused ones
// fail at different depths: no JSON, a wrong structure, no such entity, an attribute missing, or
// an attribute with a wrong type or none. The last case is the valid model followed by 2 << 20 =
// 2,097,152 spaces; JSON allows blanks at the end, so size alone can be the reason for refusing
// it.
INSTANTIATE_TEST_SUITE_P(
    Models, ErrorLogStoreModelTest,
    ::testing::Values(
        ModelCase{"Exact", kModel, true},
        ModelCase{"MoreEntitiesAndAttributes",
                  R"({"version": 2, "entities": [{"name": "Other", "attributes": []},
                     {"name": "ErrorLogs", "attributes": [{"name": "code", "type": "integer"},
                      {"name": "timeStamp", "type": "date"}, {"name": "errorDesc", "type": "string"},
                      {"name": "errorId", "type": "string"}]}]})",
                  true},
        ModelCase{"Empty", "", false},
        ModelCase{"NotJson", "entity ErrorLogs {errorId errorDesc timeStamp}", false},
        ModelCase{"NoEntities", R"({"entities": []})", false},
        ModelCase{"EntitiesNotAList", R"({"entities": {"ErrorLogs": {}}})", false},
        ModelCase{"OtherEntityOnly", R"({"entities": [{"name": "Logs", "attributes": []}]})", false},
        ModelCase{"AttributeMissing",
                  R"({"entities": [{"name": "ErrorLogs", "attributes": [{"name": "errorId", "type": "string"},
                     {"name": "timeStamp", "type": "date"}]}]})",
                  false},
        ModelCase{"AttributeOfAnotherType",
                  R"({"entities": [{"name": "ErrorLogs", "attributes": [{"name": "errorId", "type": "string"},
                     {"name": "errorDesc", "type": "string"}, {"name": "timeStamp", "type": "string"}]}]})",
                  false},
        ModelCase{"AttributeWithoutType",
                  R"({"entities": [{"name": "ErrorLogs", "attributes": [{"name": "errorId"}]}]})", false},
        ModelCase{"LargerThanAnyModel", std::string(kModel) + std::string(2 << 20, ' '), false}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

TEST_F(ErrorLogStoreTest, AFolderInPlaceOfTheModelIsNoModel) {
    // The path exists but holds no text to read. That ends like any other unusable model: a line
    // in the log, and the record stored with the library's own.
    std::filesystem::create_directories(bundle / "BrontalZelSDKDB.momd");
    XErrorHandler::addErrorWithErrorId("E1", "text");
    EXPECT_EQ(storedRecords()->size(), 1u);
    EXPECT_TRUE(systemLogMentions("cannot be read"));
}

TEST_F(ErrorLogStoreTest, AStoreFileOfAnotherKindIsLeftAsItIs) {
    shipModel(kModel);
    // SQLite cannot open such a text as a database. The test makes sure the file is not replaced
    // by a new store either.
    const std::string foreign = "not a database, but somebody's file\n";
    std::ofstream(storeFile()) << foreign;

    XErrorHandler::addErrorWithErrorId("E1", "text");

    EXPECT_EQ(readFile(storeFile()), foreign);
    EXPECT_TRUE(systemLogMentions("not an error log store"));
}

// Another program's database at the store's path is never written to, not
// even one whose table looks like the store's: only the store's own mark
// makes a file the store.
TEST_F(ErrorLogStoreTest, ADatabaseOfAnotherProgramIsLeftAsItIs) {
    const std::pair<const char*, const char*> databases[] = {
        {"another ErrorLogs table", "CREATE TABLE ErrorLogs (something TEXT); INSERT INTO ErrorLogs VALUES ('kept')"},
        {"tables of its own", "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('mine')"},
        {"a table like the store's",
         "CREATE TABLE ErrorLogs (id INTEGER PRIMARY KEY, errorId TEXT, errorDesc TEXT, timeStamp REAL)"},
        {"the mark of another program", "PRAGMA application_id = 7; CREATE TABLE t (x)"},
    };
    for (const auto& [what, statements] : databases) {
        // Each row needs a path without a file, or its statements would run on the database of the
        // row before.
        std::filesystem::remove(storeFile());
        executeOnStore(statements);
        // Taken after the helper has closed its connection, so the bytes are final before the
        // library gets to see the file.
        const std::string before = readFile(storeFile());
        // Every row expects the same message, and one left over from an earlier row would satisfy
        // the check.
        platform::LogSink::clear();

        XErrorHandler::addErrorWithErrorId("E1", "text");

        EXPECT_EQ(readFile(storeFile()), before) << what;
        EXPECT_TRUE(systemLogMentions("not an error log store")) << what;
    }
}

TEST_F(ErrorLogStoreTest, AFailedSaveStoresNothingOfTheContextAndKeepsItsChanges) {
    shipModel(kModel);
    // This write creates the store with its table and its mark. Only then can a trigger be added
    // from outside and the file still be accepted.
    XErrorHandler::addErrorWithErrorId("kept", "written before");
    // The trigger rejects a single errorId, so a save fails midway through its records and not at
    // the start.
    executeOnStore(
        "CREATE TRIGGER refuse BEFORE INSERT ON ErrorLogs WHEN NEW.errorId = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    const auto database = XDatabase::create();
    const auto context = database->managedObjectContext();
    ASSERT_TRUE(context);
    // The accepted record comes first on purpose. RAISE(ABORT) takes back just the statement that
    // failed, so this one stays out of the file only if the save runs as one transaction.
    context->insertErrorLogs({"good", "first of two", 1});
    context->insertErrorLogs({"bad", "second of two", 2});
    EXPECT_FALSE(context->save());
    // The changes remain pending in the context after the failure instead of being thrown away.
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(systemLogMentions("refused"));

    const auto records = storedRecords();
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].errorId, "kept");
}

TEST_F(ErrorLogStoreTest, TheStackIsMadeOnceAndKept) {
    shipModel(kModel);
    const auto database = XDatabase::create();
    EXPECT_EQ(database->applicationDocumentsDirectory(), platform::documentsFolder());

    const auto context = database->managedObjectContext();
    ASSERT_TRUE(context);
    // Comparing the pointers shows that the later calls return the first object and do not build a
    // second stack on the same file.
    EXPECT_EQ(database->managedObjectContext(), context);
    EXPECT_EQ(database->persistentStoreCoordinator(), database->persistentStoreCoordinator());
    EXPECT_EQ(database->managedObjectModel(), database->managedObjectModel());
    EXPECT_FALSE(context->hasChanges());

    database->saveContext();  // nothing to save
    // Zero records, not a missing store: the file is created with the stack, before anything is
    // saved.
    EXPECT_EQ(storedRecords()->size(), 0u);
    context->insertErrorLogs({"E1", "saved through the database", 5});
    database->saveContext();
    EXPECT_FALSE(context->hasChanges());
    ASSERT_EQ(storedRecords()->size(), 1u);
    // The time stamp comes from the caller here, not from the clock, so the whole record can be
    // compared exactly.
    EXPECT_EQ(storedRecords()->front(), (ErrorLogs{"E1", "saved through the database", 5}));
}

TEST_F(ErrorLogStoreTest, WithoutAHostModelTheStackStandsOnTheLibrarysModel) {
    const auto database = XDatabase::create();
    // The same object is expected, not merely a model with equal contents.
    EXPECT_EQ(database->managedObjectModel(), XManagedObjectModel::errorLogsModel());
    EXPECT_TRUE(database->persistentStoreCoordinator());
    EXPECT_TRUE(database->managedObjectContext());
    database->saveContext();  // nothing to save
    EXPECT_TRUE(systemLines().empty());
    // An empty save leaves the store in place with its table but without a row.
    EXPECT_EQ(storedRecords()->size(), 0u);
}

TEST_F(ErrorLogStoreTest, WritesFromSeveralThreadsAreAllKept) {
    shipModel(kModel);
    constexpr int kThreads = 4;
    constexpr int kWritesEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The number is captured by value, because the loop variable has moved on or is gone by
        // the time the thread reads it.
        threads.emplace_back([t] {
            for (int i = 0; i < kWritesEach; ++i)
                XErrorHandler::addErrorWithErrorId("T" + std::to_string(t), std::to_string(i));
        });
    }
    // All writers must be done before the file is read, or the count would depend on timing.
    for (auto& thread : threads) thread.join();

    const auto records = storedRecords();
    ASSERT_TRUE(records.has_value());
    // 4 threads with 10 writes each make 40 records. Only the number is checked, since the order
    // between threads is open.
    EXPECT_EQ(records->size(), size_t{kThreads * kWritesEach});
    // A write that lost against another thread would leave a line here.
    EXPECT_TRUE(systemLines().empty());
}

}  // namespace
}  // namespace brontalzel
