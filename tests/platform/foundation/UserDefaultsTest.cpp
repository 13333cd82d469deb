/*
 * Checks the key-value store that keeps its values in a JSON file inside the app's data folder.
 * All tests work on the one process-wide instance: they change it, reload it from disk with
 * resetForTests and read the values again, so a passing read after a reload shows that the value
 * reached the file. Other tests put damaged files in place, block the folder or write from several
 * threads.
 */
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/foundation/AppFolders.h"
#include "support/PlatformTest.h"

namespace brontalzel::platform {
namespace {

using nlohmann::json;
using test::PlatformTest;

class UserDefaultsTest : public PlatformTest {
protected:
    static UserDefaults& defaults() { return UserDefaults::standard(); }

    // A fresh read of what is on disk, as the next process start would see it.
    void reopen() { defaults().resetForTests(dataFolder()); }

    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the reload reads it.
    void writeFile(const std::string& text) {
        std::ofstream(defaults().storagePath(), std::ios::binary) << text;
        reopen();
    }

    std::string fileText() const {
        std::ifstream stream(defaults().storagePath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    }
};

TEST_F(UserDefaultsTest, LivesInTheDataFolder) {
    EXPECT_EQ(defaults().storagePath().parent_path(), dataFolder());
    EXPECT_EQ(defaults().storagePath().parent_path().parent_path(), temporaryFolder() / "app");
}

TEST_F(UserDefaultsTest, ValuesSurviveAReopen) {
    const json carrier = {{"carrierName", "Net"}, {"mobileCountryCode", "262"}};
    defaults().setObject("com.BrontalZel.deviceCarrierinfo", carrier);
    defaults().setString("name", "value");
    EXPECT_TRUE(defaults().synchronize());

    reopen();
    EXPECT_EQ(defaults().object("com.BrontalZel.deviceCarrierinfo"), carrier);
    EXPECT_EQ(defaults().string("name"), "value");
}

TEST_F(UserDefaultsTest, MissingKeysAndOtherKindsGiveNone) {
    // A value of another kind is hidden from string() but still comes back from object().
    defaults().setObject("number", 5);
    EXPECT_EQ(defaults().string("absent"), std::nullopt);
    EXPECT_EQ(defaults().object("absent"), std::nullopt);
    EXPECT_EQ(defaults().string("number"), std::nullopt);  // not a text
    EXPECT_EQ(defaults().object("number"), json(5));
}

TEST_F(UserDefaultsTest, RemovalIsWrittenOut) {
    defaults().setString("kept", "1");
    defaults().setString("gone", "2");
    defaults().remove("gone");
    // Removing an absent key must not disturb the others.
    defaults().remove("never there");
    // There is no synchronize call before this reload, so the changes must reach the file without
    // one.
    reopen();
    EXPECT_EQ(defaults().string("gone"), std::nullopt);
    EXPECT_EQ(defaults().string("kept"), "1");
}

TEST_F(UserDefaultsTest, FileIsPrivateAndNoTemporaryIsLeft) {
    defaults().setString("a", "b");
    // The second write goes over an existing file, so mode and leftovers are checked after a
    // replacement, not just after a first creation.
    defaults().setString("a", "c");
    struct stat status {};
    ASSERT_EQ(::stat(defaults().storagePath().c_str(), &status), 0);
    // The mask drops the file type bits. 0600 lets the owner read and write and gives group and
    // others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{defaults().storagePath().filename().string()});
}

TEST_F(UserDefaultsTest, UnreadableFilesReadAsEmptyAndAreReplaced) {
    // Some of these are broken JSON, such as the object without its closing brace. Others are
    // valid JSON but not an object, which a store of keys cannot use either.
    for (const char* text : {"{\"a\": \"b\"", "[1, 2]", "\"text\"", "", "\xff\xfe{}", "null"}) {
        SCOPED_TRACE(text);
        writeFile(text);
        EXPECT_EQ(defaults().string("a"), std::nullopt);
        defaults().setString("a", "fresh");
        reopen();
        EXPECT_EQ(defaults().string("a"), "fresh");
    }
}

TEST_F(UserDefaultsTest, TextThatIsNotUtf8IsStoredWithoutFailing) {
    // The literal is split because a hex escape takes as many hex digits as follow, and "\xffb"
    // would swallow the b.
    defaults().setString("broken", std::string("a\xff" "b"));
    defaults().setString("good", "ok");
    EXPECT_TRUE(defaults().synchronize());
    reopen();
    EXPECT_EQ(defaults().string("good"), "ok");
    // What the bad byte turns into is left open. The point is that one such text neither loses its
    // own key nor stops the write of "good".
    EXPECT_TRUE(defaults().string("broken").has_value());
}

TEST_F(UserDefaultsTest, AFailedWriteIsRetriedBySynchronize) {
    // A plain file at the folder's path makes creating the folder fail whatever the user's
    // permissions are.
    const std::filesystem::path blocked = temporaryFolder() / "blocked";
    { std::ofstream(blocked) << "a file where the folder should be"; }
    defaults().resetForTests(blocked);
    defaults().setString("key", "value");
    EXPECT_EQ(defaults().string("key"), "value");  // still there in memory
    EXPECT_FALSE(defaults().synchronize());

    std::filesystem::remove(blocked);
    // No setter runs in between, so the store itself must remember that "key" is still unwritten.
    EXPECT_TRUE(defaults().synchronize());
    defaults().resetForTests(blocked);
    EXPECT_EQ(defaults().string("key"), "value");
}

TEST_F(UserDefaultsTest, ChangesFromManyThreadsAllArrive) {
    constexpr int kThreads = 6;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The number is captured by value because the loop changes its variable while the threads
        // run.
        threads.emplace_back([thread] {
            for (int key = 0; key < kKeys; ++key) {
                const std::string name = std::to_string(thread) + "." + std::to_string(key);
                UserDefaults::standard().setString(name, name);
                EXPECT_EQ(UserDefaults::standard().string(name), name);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The reload comes after the joins, so all 6 * 25 = 150 keys must be in the file. A write that
    // overwrote another thread's change would show up as a missing key.
    reopen();
    for (int thread = 0; thread < kThreads; ++thread) {
        for (int key = 0; key < kKeys; ++key) {
            const std::string name = std::to_string(thread) + "." + std::to_string(key);
            EXPECT_EQ(defaults().string(name), name);
        }
    }
}

}  // namespace
}  // namespace brontalzel::platform
