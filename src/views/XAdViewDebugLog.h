#pragma once

#include "delivery/ExtendNSLog.h"
#include "delivery/XGlobalConfiguration.h"

// A debug line written on behalf of the operation `operation` by a helper or
// a completion that does part of its work: the entry names the operation the
// developer follows in the log, not the helper (or "operator()"). The format
// must be a string literal; the arguments are not evaluated while the debug
// switch is off.
#ifndef BZ_DEBUG_LOG_AS
#define BZ_DEBUG_LOG_AS(operation, format, ...)                                                  \
    do {                                                                                         \
        if (::brontalzel::XGlobalConfiguration::sharedInstance().enableDebugLogs()) {            \
            ::brontalzel::ExtendNSLog(__FILE__, __LINE__, operation, "" format __VA_OPT__(, ) __VA_ARGS__); \
        }                                                                                        \
    } while (false)
#endif
