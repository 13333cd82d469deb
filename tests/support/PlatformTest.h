#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brontalzel::test {

// The base fixture: every test starts on a quiet platform.
//
// SetUp: the main loop is emptied and on the virtual clock at 0, the
// notification centre has no observers, the app folders and the user defaults
// live in a fresh temporary folder, both logs are captured and empty, and the
// library and host bundles are back to their default places.
// TearDown: background work is waited for, the loop drained and reset, the
// temporary folder removed, and folders and defaults moved back to the
// process-wide sandbox (never the user's own home).
//
// The platform cannot see the SDK, so SDK resets (the global configuration,
// whose debug switch is turned off) live in the subsystem fixtures that derive
// from this one: tests/delivery/DeliveryTest.h, and from it the later ones.
// A derived fixture calls PlatformTest::SetUp() first and
// PlatformTest::TearDown() last.
class PlatformTest : public ::testing::Test {
public:
    // The process-wide sandbox for app folders and defaults, made on first use
    // and removed at exit. TestMain points the platform at it before any test.
    static const std::filesystem::path& processSandbox();
    static void useProcessSandbox();

protected:
    void SetUp() override;
    void TearDown() override;

    // This test's own temporary folder (app folders live below it).
    const std::filesystem::path& temporaryFolder() const { return temporaryFolder_; }

    static std::vector<std::string> systemLines();
    static std::vector<std::string> debugLines();

private:
    std::filesystem::path temporaryFolder_;
};

// A fresh folder below the system's temporary folder, mode 0700.
std::filesystem::path makeTemporaryFolder(const std::string& prefix);

}  // namespace brontalzel::test
