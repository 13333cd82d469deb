/*
 * Exercises the two log sinks, system and debug, which either keep entries in memory for a test to
 * read back or write them to standard error. The tests count on starting with both sinks captured
 * and empty, and those that switch capture off do not switch it back, so that state has to come
 * from outside the test bodies. Formatting is also checked without a sink, through a small
 * variadic bridge. The last test writes to both sinks from several threads at once.
 */
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/PlatformTest.h"

namespace brontalzel::platform {
namespace {

using test::PlatformTest;
using Lines = std::vector<std::string>;

class LogTest : public PlatformTest {};

TEST_F(LogTest, CapturedSystemLinesAreKeptAsFormatted) {
    // The argument itself holds "%d", which must come out untouched: arguments are inserted, not
    // expanded a second time.
    systemLog("URL: %s", "http://example.com/a?b=%d");
    systemLog("%d sent %s\n", 3, "successfully");
    EXPECT_EQ(LogSink::systemLines(), (Lines{"URL: http://example.com/a?b=%d", "3 sent successfully\n"}));
    EXPECT_TRUE(LogSink::debugLines().empty());
}

TEST_F(LogTest, CapturedDebugTextIsKeptExactly) {
    writeDebugLog("\nDebug:\nfile:1\nf \nmessage\n");
    // An empty write still counts as an entry, so the list below has two elements.
    writeDebugLog("");
    EXPECT_EQ(LogSink::debugLines(), (Lines{"\nDebug:\nfile:1\nf \nmessage\n", ""}));
    EXPECT_TRUE(LogSink::systemLines().empty());
}

TEST_F(LogTest, ClearEmptiesBothSinks) {
    systemLog("one");
    writeDebugLog("two");
    LogSink::clear();
    EXPECT_TRUE(LogSink::systemLines().empty());
    EXPECT_TRUE(LogSink::debugLines().empty());
}

TEST_F(LogTest, UncapturedSinksWriteToStandardErrorWithOneLineBreak) {
    LogSink::captureSystemLog(false);
    LogSink::captureDebugLog(false);
    ::testing::internal::CaptureStderr();
    // systemLog adds a line break just where the text lacks one, while writeDebugLog adds nothing,
    // so "raw" ends the output without a break.
    systemLog("no break");
    systemLog("own break\n");
    writeDebugLog("raw");
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "no break\nown break\nraw");
    EXPECT_TRUE(LogSink::systemLines().empty());
    EXPECT_TRUE(LogSink::debugLines().empty());
}

TEST_F(LogTest, CaptureOfOneSinkLeavesTheOtherOnStandardError) {
    LogSink::captureDebugLog(false);
    ::testing::internal::CaptureStderr();
    systemLog("kept");
    writeDebugLog("printed");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "printed");
    EXPECT_EQ(LogSink::systemLines(), Lines{"kept"});
}

// The attribute makes the compiler check arguments against the format string. It needs a separate
// declaration because GCC refuses it in this position on a definition.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = formatLogMessage(format, arguments);
    va_end(arguments);
    return text;
}

TEST_F(LogTest, FormattingHandlesLongAndEmptyResults) {
    const std::string page(100000, 'x');
    EXPECT_EQ(formatted("<%s>", page.c_str()), "<" + page + ">");
    EXPECT_EQ(formatted("%s", ""), "");
    EXPECT_EQ(formatted("100%% of %ld", 7L), "100% of 7");
    // The two shortcuts: a text without conversions, and "%s" alone.
    EXPECT_EQ(formatted("\n\nDaprops cookies attached"), "\n\nDaprops cookies attached");
    EXPECT_EQ(formatted("%s", page.c_str()), page);
    // The doubled percent sign is in the argument, so both signs stay; in the format string above,
    // "%%" becomes one.
    EXPECT_EQ(formatted("%s", "50%% off"), "50%% off");
    EXPECT_EQ(formatted("%s!", "a"), "a!");
}

TEST_F(LogTest, EntriesFromManyThreadsStayWhole) {
    constexpr int kThreads = 8;
    constexpr int kEntries = 200;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([thread] {
            for (int entry = 0; entry < kEntries; ++entry) {
                systemLog("thread %d entry %d", thread, entry);
                writeDebugLog("debug " + std::to_string(thread));
            }
        });
    }
    // Joining first makes the sizes final: 8 threads times 200 entries gives 1600 per sink.
    for (auto& thread : threads) {
        thread.join();
    }
    const Lines system = LogSink::systemLines();
    const Lines debug = LogSink::debugLines();
    ASSERT_EQ(system.size(), size_t{kThreads * kEntries});
    ASSERT_EQ(debug.size(), size_t{kThreads * kEntries});
    for (const auto& line : system) {
        EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
    }
}

}  // namespace
}  // namespace brontalzel::platform
