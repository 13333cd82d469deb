/*
 * Checks debug entries down to the exact text, the switch that holds them back, and entries
 * written by several threads at once. The fixture leaves the switch off, so a test that wants
 * output calls debugOn first and then reads the entries back with debugLines. An entry is a line
 * break, "Debug:", file and line, function name with a blank, and the message.
 */
#include "delivery/ExtendNSLog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "delivery/DeliveryTest.h"
#include "platform/foundation/Log.h"

namespace brontalzel {
namespace {

using Lines = std::vector<std::string>;

class ExtendNSLogTest : public test::DeliveryTest {
protected:
    static void debugOn() { XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true); }
};

// Returns the count after raising it, so a single evaluation also prints 1 in the message.
int countedArgument(int& evaluations) {
    ++evaluations;
    return evaluations;
}

// Set by scopedOperation on each run, so it is read only after the call.
int scopeLine = 0;

void scopedOperation() {
    // The next line must stay the scope macro: the line number in its entries is compared with
    // this value.
    scopeLine = __LINE__ + 1;
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("inside");
}

TEST_F(ExtendNSLogTest, WritesTheEntryFormatWithTheFileNameOnly) {
    debugOn();
    ExtendNSLog("/a/b/XAdView", 118, "f", "x=%d", 5);
    EXPECT_EQ(debugLines(), Lines{"\nDebug:\nXAdView:118\nf \nx=5\n"});
}

TEST_F(ExtendNSLogTest, LineBreakIsAddedOnlyToAFormatWithoutOne) {
    debugOn();
    ExtendNSLog("dir/File.cpp", 1, "g", "ends\n");
    ExtendNSLog("File.cpp", 2, "g", "%s", "argument ends\n");  // the format has no break, so it gets one
    ExtendNSLog("File.cpp", 3, "g", "%s", "");
    EXPECT_EQ(debugLines(), (Lines{"\nDebug:\nFile.cpp:1\ng \nends\n", "\nDebug:\nFile.cpp:2\ng \nargument ends\n\n",
                                   "\nDebug:\nFile.cpp:3\ng \n\n"}));
}

// Covers the function, the message macro and the scope macro, none of which may write while the
// switch is off.
TEST_F(ExtendNSLogTest, OffWritesNothing) {
    ExtendNSLog("/a/b/XAdView", 118, "f", "x=%d", 5);
    BZ_DEBUG_LOG("y=%d", 6);
    scopedOperation();
    EXPECT_TRUE(debugLines().empty());
    EXPECT_TRUE(systemLines().empty());
}

TEST_F(ExtendNSLogTest, MacroEvaluatesArgumentsOnlyWhileOn) {
    int evaluations = 0;
    BZ_DEBUG_LOG("count %d", countedArgument(evaluations));
    EXPECT_EQ(evaluations, 0);

    debugOn();
    const int line = __LINE__ + 1;
    BZ_DEBUG_LOG("count %d", countedArgument(evaluations));
    EXPECT_EQ(evaluations, 1);
    // TestBody is the method GoogleTest generates around the test, so it is the function name in
    // the entry.
    EXPECT_EQ(debugLines(), Lines{"\nDebug:\nExtendNSLogTest.cpp:" + std::to_string(line) + "\nTestBody \ncount 1\n"});
}

TEST_F(ExtendNSLogTest, ScopeMarksStartAndEndAroundTheOperation) {
    debugOn();
    scopedOperation();
    const Lines lines = debugLines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string place = "\nDebug:\nExtendNSLogTest.cpp:" + std::to_string(scopeLine) + "\nscopedOperation \n";
    EXPECT_EQ(lines[0], place + "\n\n\nStart: scopedOperation\n");
    EXPECT_NE(lines[1].find("\ninside\n"), std::string::npos);
    // The end entry carries the line of the macro too, not the line where the function returns.
    EXPECT_EQ(lines[2], place + "\n\n\nEnd: scopedOperation\n");
}

// A null file or function prints as empty text. A path of "/" keeps its slash, while "folder/"
// loses the trailing one and prints "folder".
TEST_F(ExtendNSLogTest, MissingTextsDoNotCrash) {
    debugOn();
    ExtendNSLog(nullptr, 7, nullptr, "plain");
    ExtendNSLog("/", 8, "h", "root");
    ExtendNSLog("folder/", 9, "h", "trailing");
    EXPECT_EQ(debugLines(), (Lines{"\nDebug:\n:7\n \nplain\n", "\nDebug:\n/:8\nh \nroot\n",
                                   "\nDebug:\nfolder:9\nh \ntrailing\n"}));
}

TEST_F(ExtendNSLogTest, EntriesFromManyThreadsStayWhole) {
    debugOn();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([thread] {
            for (int entry = 0; entry < 100; ++entry) {
                BZ_DEBUG_LOG("thread %d entry %d", thread, entry);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const Lines lines = debugLines();
    ASSERT_EQ(lines.size(), 400u);
    for (const auto& line : lines) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The order of entries between threads is left open.
        EXPECT_EQ(line.rfind("\nDebug:\nExtendNSLogTest.cpp:", 0), 0u) << line;
        EXPECT_EQ(line.back(), '\n');
    }
}

}  // namespace
}  // namespace brontalzel
