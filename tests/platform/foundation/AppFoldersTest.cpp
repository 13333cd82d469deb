/*
 * Checks where the application's folders lie, that they are made private, and how the default root
 * is chosen when none is set. Tests with a root of their own work below a temporary folder; the
 * default is only computed as a path from changed environment variables.
 */
#include "platform/foundation/AppFolders.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

#include "support/PlatformTest.h"
#include "support/ScopedEnvironment.h"

namespace brontalzel::platform {
namespace {

using test::PlatformTest;
using test::ScopedEnvironment;

// Keeps the nine permission bits and drops the file type, so the result compares directly with
// 0700. If stat fails, the test is marked as failed and the zeroed status gives 0.
mode_t permissions(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

class AppFoldersTest : public PlatformTest {};

TEST_F(AppFoldersTest, FoldersLieBelowTheRootAndArePrivate) {
    const std::filesystem::path root = temporaryFolder() / "root";
    setAppFolderRoot(root);
    EXPECT_EQ(appFolderRoot(), root);
    EXPECT_EQ(documentsFolder(), root / "Documents");
    EXPECT_EQ(dataFolder(), root / "Library");
    EXPECT_TRUE(std::filesystem::is_directory(root / "Documents"));
    EXPECT_EQ(permissions(root), 0700u);
    EXPECT_EQ(permissions(root / "Library"), 0700u);
}

TEST_F(AppFoldersTest, DefaultRootFollowsXdgDataHomeThenHome) {
    // An empty path takes back a root set earlier, so the environment decides again.
    setAppFolderRoot({});
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", "/xdg/data");
        EXPECT_EQ(appFolderRoot(), std::filesystem::path("/xdg/data/brontalzel"));
    }
    ScopedEnvironment home("HOME", "/home/someone");
    // Null, empty and relative values all count as not given, so each falls back to the folder
    // below HOME.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        ScopedEnvironment xdg("XDG_DATA_HOME", unusable);
        EXPECT_EQ(appFolderRoot(), std::filesystem::path("/home/someone/.local/share/brontalzel"));
    }
}

TEST_F(AppFoldersTest, CreatePrivateFolderFailsWhereAFileStands) {
    const std::filesystem::path file = temporaryFolder() / "file";
    { std::FILE* made = std::fopen(file.c_str(), "w"); ASSERT_NE(made, nullptr); std::fclose(made); }
    EXPECT_FALSE(createPrivateFolder(file));
    // Fails too, because the parent of the new folder is a regular file.
    EXPECT_FALSE(createPrivateFolder(file / "below"));
    EXPECT_FALSE(createPrivateFolder({}));
    EXPECT_TRUE(createPrivateFolder(temporaryFolder() / "a" / "b"));
    EXPECT_TRUE(createPrivateFolder(temporaryFolder() / "a" / "b"));  // already there
}

}  // namespace
}  // namespace brontalzel::platform
