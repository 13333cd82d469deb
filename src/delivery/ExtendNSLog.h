#pragma once

#include "delivery/XDebugLogScope.h"
#include "delivery/XGlobalConfiguration.h"

namespace brontalzel {

// The debug log: one entry "\nDebug:\n<file name>:<line>\n<function> \n<message>"
// written to the platform's debug sink, only while the shared global
// configuration's `enableDebugLogs` is on; while it is off nothing is
// formatted. A line break ends the message when the format has none.
void ExtendNSLog(const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace brontalzel

// A debug line from the calling place. The format must be a string literal;
// the arguments are not evaluated while the debug switch is off.
#define BZ_DEBUG_LOG(format, ...)                                                                \
    do {                                                                                         \
        if (::brontalzel::XGlobalConfiguration::sharedInstance().enableDebugLogs()) {            \
            ::brontalzel::ExtendNSLog(__FILE__, __LINE__, __func__, "" format __VA_OPT__(, ) __VA_ARGS__); \
        }                                                                                        \
    } while (false)

// A debug line written on behalf of the operation `operation` by a helper or
// a completion that does part of its work: the entry names the operation the
// developer follows in the log, not the helper (or "operator()"). The format
// must be a string literal; the arguments are not evaluated while the debug
// switch is off.
#define BZ_DEBUG_LOG_AS(operation, format, ...)                                                  \
    do {                                                                                         \
        if (::brontalzel::XGlobalConfiguration::sharedInstance().enableDebugLogs()) {            \
            ::brontalzel::ExtendNSLog(__FILE__, __LINE__, operation, "" format __VA_OPT__(, ) __VA_ARGS__); \
        }                                                                                        \
    } while (false)

// "Start: <function>" now and "End: <function>" when the enclosing scope ends.
#define BZ_LOG_SCOPE_NAME2(line) bzDebugLogScope##line
#define BZ_LOG_SCOPE_NAME(line) BZ_LOG_SCOPE_NAME2(line)
#define BZ_LOG_SCOPE() \
    const ::brontalzel::XDebugLogScope BZ_LOG_SCOPE_NAME(__LINE__)(__FILE__, __LINE__, __func__)
// The same under a name of the caller's choosing (a lambda standing for a
// named operation, whose __func__ reads "operator()").
#define BZ_LOG_SCOPE_NAMED(operation) \
    const ::brontalzel::XDebugLogScope BZ_LOG_SCOPE_NAME(__LINE__)(__FILE__, __LINE__, operation)
