/*
 * Gives each test a clean platform and its own folder on disk. SetUp and TearDown reset the same
 * process-wide objects (main loop, notification centre, app folders, defaults, log capture), so
 * tests in one process must run one after another. Between tests the folders point at a sandbox
 * shared by the whole process.
 */
#include "support/PlatformTest.h"

#include <cstdlib>
#include <system_error>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace brontalzel::test {
namespace {

// Ties a temporary folder to an object's lifetime; the error code keeps a failed removal from
// throwing out of the destructor.
class Sandbox {
public:
    Sandbox() : folder_(makeTemporaryFolder("bz-sandbox")) {}
    ~Sandbox() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// The root is set first because dataFolder() is read right after it, to tell the defaults where to
// live.
void placeAppFolders(const std::filesystem::path& root) {
    platform::setAppFolderRoot(root);
    platform::UserDefaults::standard().resetForTests(platform::dataFolder());
}

}  // namespace

std::filesystem::path makeTemporaryFolder(const std::string& prefix) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so `pattern` holds the real path afterwards. On
    // failure the test is marked failed and the path is empty.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder in " << base;
        return {};
    }
    return pattern;
}

const std::filesystem::path& PlatformTest::processSandbox() {
    static const Sandbox sandbox;
    return sandbox.folder();
}

void PlatformTest::useProcessSandbox() {
    placeAppFolders(processSandbox());
}

void PlatformTest::SetUp() {
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.reset();
    loop.useVirtualClock(0);
    platform::NotificationCenter::defaultCenter().reset();

    temporaryFolder_ = makeTemporaryFolder("bz-test");
    placeAppFolders(temporaryFolder_ / "app");

    platform::LogSink::captureSystemLog(true);
    platform::LogSink::captureDebugLog(true);
    platform::LogSink::clear();

    platform::Bundle::library().setResourcePath({});
    platform::Bundle::hostApp().setResourcePath({});
}

void PlatformTest::TearDown() {
    // Background work finishes before the drain, so whatever it queued on the main loop still runs
    // inside this test.
    platform::BackgroundExecutor::shared().waitIdle();
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.drain();
    loop.reset();
    platform::NotificationCenter::defaultCenter().reset();

    // Folders and defaults move away before the folder they were using is deleted.
    useProcessSandbox();
    std::error_code error;
    std::filesystem::remove_all(temporaryFolder_, error);
}

std::vector<std::string> PlatformTest::systemLines() {
    return platform::LogSink::systemLines();
}

std::vector<std::string> PlatformTest::debugLines() {
    return platform::LogSink::debugLines();
}

}  // namespace brontalzel::test
