/*
 * Checks how a resource name becomes a path and how the resource folder itself is chosen. Lookups
 * join name, type and subdirectory below the folder and give nothing when the result is missing or
 * would lie outside it. The folder comes from an explicit setting, then an environment variable,
 * then a default place. The fixture builds a small tree and sets it as the library's folder, so
 * tests about the later choices first clear that setting with an empty path.
 */
#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/PlatformTest.h"
#include "support/ScopedEnvironment.h"

namespace brontalzel::platform {
namespace {

using test::PlatformTest;
using test::ScopedEnvironment;

class BundleTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        root = temporaryFolder() / "bundle";
        std::filesystem::create_directories(root / "Sub" / "Script.bundle");
        std::ofstream(root / "close.png") << "png";
        std::ofstream(root / "noextension") << "text";
        std::ofstream(root / "Sub" / "inner.js") << "js";
        // Lies beside the resource folder and really exists, so the lookups that climb out of the
        // folder find nothing because they are refused, not because the file is absent.
        std::ofstream(temporaryFolder() / "outside.txt") << "secret";
        Bundle::library().setResourcePath(root);
    }

    static std::optional<std::filesystem::path> find(const std::string& name, const std::string& type,
                                                     const std::string& subdirectory = {}) {
        return Bundle::library().pathForResource(name, type, subdirectory);
    }

    std::filesystem::path root;
};

TEST_F(BundleTest, FindsFilesAndFolders) {
    EXPECT_EQ(find("close", "png"), root / "close.png");
    EXPECT_EQ(find("noextension", ""), root / "noextension");
    EXPECT_EQ(find("inner", "js", "Sub"), root / "Sub" / "inner.js");
    // The subfolder may be part of the name as well as the third argument; both lead to the same
    // file.
    EXPECT_EQ(find("Sub/inner", "js"), root / "Sub" / "inner.js");
    // A folder is a valid result too, not only a regular file.
    EXPECT_EQ(find("Script", "bundle", "Sub"), root / "Sub" / "Script.bundle");
}

TEST_F(BundleTest, MissingOrEscapingNamesFindNothing) {
    const struct {
        const char* name;
        const char* type;
        // Each of the three parts is tried as a way out. Sub/../.. goes down one level and up two,
        // ending beside outside.txt, and the type png/../../outside.txt does the same after
        // close.png. The plain inner.js case shows that subfolders are not searched unless they
        // are named.
        const char* subdirectory;
    } cases[] = {
        {"close", "gif", ""},       {"absent", "png", ""},         {"inner", "js", ""},
        {"", "png", ""},            {"../outside", "txt", ""},     {"outside", "txt", ".."},
        {"outside", "txt", "Sub/../.."}, {"/etc/passwd", "", ""},  {"outside", "txt", "/tmp"},
        {"close", "png/../../outside.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.type + "|" + c.subdirectory);
        EXPECT_EQ(find(c.name, c.type, c.subdirectory), std::nullopt);
    }
}

TEST_F(BundleTest, PlaceComesFromSettingThenEnvironmentThenDefault) {
    // Both variables are set while the fixture's setting is still in force, so the first
    // expectation shows that the setting wins over the environment.
    ScopedEnvironment library("BRONTALZEL_RESOURCES", "/from/environment");
    ScopedEnvironment host("BRONTALZEL_HOST_RESOURCES", "/host/environment");
    EXPECT_EQ(Bundle::library().resourcePath(), root);

    Bundle::library().setResourcePath({});
    EXPECT_EQ(Bundle::library().resourcePath(), std::filesystem::path("/from/environment"));
    EXPECT_EQ(Bundle::hostApp().resourcePath(), std::filesystem::path("/host/environment"));
}

TEST_F(BundleTest, DefaultsAreBesideTheBinaryAndTheWorkingDirectory) {
    // With null the variable counts as not set, whatever the environment of the test run holds.
    ScopedEnvironment library("BRONTALZEL_RESOURCES", nullptr);
    ScopedEnvironment host("BRONTALZEL_HOST_RESOURCES", nullptr);
    Bundle::library().setResourcePath({});
    // The link leads to the running test program on Linux, and the library's default is worked out
    // from the folder of that binary. The host's default is the working directory instead.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(Bundle::library().resourcePath(), Bundle::libraryResourcesFor(program.parent_path()));
    EXPECT_EQ(Bundle::hostApp().resourcePath(), std::filesystem::current_path());
}

// An installed library (<prefix>/lib/libBrontalZelSDK.so) finds the installed
// resources by itself; a folder beside the library still comes first.
TEST_F(BundleTest, LibraryResourcesBesideTheBinaryElseInstalled) {
    ASSERT_STRNE(Bundle::kInstalledResourcesFromLibrary, "") << "the build gives no install layout";
    const std::filesystem::path libraryFolder = temporaryFolder() / "prefix" / "lib";
    const std::filesystem::path beside = libraryFolder / "BrontalZelSDKResources";
    // Paths are compared by their text, so any .. steps in the joined path have to be resolved
    // before the comparison.
    const std::filesystem::path installed = (libraryFolder / Bundle::kInstalledResourcesFromLibrary).lexically_normal();
    std::filesystem::create_directories(libraryFolder);
    EXPECT_EQ(Bundle::libraryResourcesFor(libraryFolder), beside) << "nothing exists: the first place";

    // The folders are made one after the other on purpose. With neither, the place beside the
    // library is the answer; with only the installed one, that is taken; once both exist, the one
    // beside the library wins again.
    std::filesystem::create_directories(installed);
    EXPECT_EQ(Bundle::libraryResourcesFor(libraryFolder), installed);

    std::filesystem::create_directories(beside);
    EXPECT_EQ(Bundle::libraryResourcesFor(libraryFolder), beside);
}

}  // namespace
}  // namespace brontalzel::platform
