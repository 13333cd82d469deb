/*
 * Checks the order in which a resource is looked up: first in the bundle's Resource folder, then
 * at its top level, and nowhere else. Each test builds a small folder tree on disk and points the
 * shared library bundle at it, so the lookups touch real files.
 */
#include "delivery/XBundleManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "delivery/DeliveryTest.h"

namespace brontalzel {
namespace {

class XBundleManagerTest : public test::DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        // The folder name matters: the last test climbs out with ".." and comes back in by this
        // name.
        root = temporaryFolder() / "BrontalZelSDKResources";
        std::filesystem::create_directories(root / "Resource");
        platform::Bundle::library().setResourcePath(root);
    }

    void makeFile(const std::filesystem::path& relative) {
        // An ofstream doesn't create missing folders, so the parent has to exist before the file
        // is opened.
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << relative.string();
    }

    std::string at(const std::filesystem::path& relative) const { return (root / relative).string(); }

    std::filesystem::path root;
};

TEST_F(XBundleManagerTest, BundleIsTheLibraryBundle) {
    EXPECT_EQ(&XBundleManager::bundlePath(), &platform::Bundle::library());
    EXPECT_EQ(&XBundleManager::sharedManager(), &XBundleManager::sharedManager());
}

TEST_F(XBundleManagerTest, TopLevelOnlyIsFoundLast) {
    // SetUp has made the Resource folder but left it empty, so the lookup has to go on to the top
    // level.
    makeFile("closebutton30png.png");
    EXPECT_EQ(XBundleManager::bundlePathForResource("closebutton30png", "png"), at("closebutton30png.png"));
}

TEST_F(XBundleManagerTest, ResourceFolderWinsOverTopLevel) {
    makeFile("closebutton30png.png");
    makeFile("Resource/closebutton30png.png");
    EXPECT_EQ(XBundleManager::bundlePathForResource("closebutton30png", "png"),
              at("Resource/closebutton30png.png"));
}

TEST_F(XBundleManagerTest, FindsFolderResources) {
    // The resource is a directory here, so the lookup must accept more than regular files.
    std::filesystem::create_directories(root / "BrontalZelSDKMRAID.bundle");
    EXPECT_EQ(XBundleManager::bundlePathForResource("BrontalZelSDKMRAID", "bundle"), at("BrontalZelSDKMRAID.bundle"));
}

TEST_F(XBundleManagerTest, AnswersAFullPathWhenTheBundleWasGivenRelative) {
    makeFile("Resource/closebutton30png.png");
    platform::Bundle::library().setResourcePath(std::filesystem::relative(root, std::filesystem::current_path()));
    const auto found = XBundleManager::bundlePathForResource("closebutton30png", "png");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(std::filesystem::path(*found).is_absolute()) << *found;
    // Compares the files themselves and not their path texts, which may differ when a relative
    // path has been made absolute.
    EXPECT_TRUE(std::filesystem::equivalent(*found, at("Resource/closebutton30png.png"))) << *found;
}

TEST_F(XBundleManagerTest, FoundNowhereGivesNone) {
    // Two near misses: the right name with another extension, and the right file in a folder that
    // isn't searched.
    makeFile("closebutton30png.gif");
    makeFile("Other/closebutton30png.png");
    EXPECT_EQ(XBundleManager::bundlePathForResource("closebutton30png", "png"), std::nullopt);
    EXPECT_EQ(XBundleManager::bundlePathForResource("", "png"), std::nullopt);
    // This path leads back to the .gif made above, so simply joining it to the root would find the
    // file. None is the answer because the name itself is refused.
    EXPECT_EQ(XBundleManager::bundlePathForResource("../BrontalZelSDKResources/closebutton30png", "gif"),
              std::nullopt);
}

}  // namespace
}  // namespace brontalzel
