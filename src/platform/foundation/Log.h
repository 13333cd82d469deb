#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace brontalzel::platform {

// The two log sinks. Both write to standard error unless captured, and both
// are thread-safe; each entry is written in one piece.
//
// The system log: messages for the integrating developer, always on. A line
// break is added when the message does not end with one. The format must be a
// literal; outside text (URLs, pages, answers) goes in as an argument.
void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The debug log's raw sink: writes `text` exactly as given.
void writeDebugLog(const std::string& text);

// printf-style formatting of a va_list, for functions that take a format and
// its arguments and pass them on.
std::string formatLogMessage(const char* format, std::va_list arguments) __attribute__((format(printf, 1, 0)));

// Capture for tests: while a sink is captured its entries are kept in memory
// instead of going to standard error. System lines are kept as formatted
// (without the added line break); debug entries as written.
class LogSink {
public:
    static void captureSystemLog(bool capture);
    static void captureDebugLog(bool capture);
    static std::vector<std::string> systemLines();
    static std::vector<std::string> debugLines();
    static void clear();
};

}  // namespace brontalzel::platform
