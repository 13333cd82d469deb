#pragma once

#include "delivery/XGlobalConfiguration.h"

namespace brontalzel {

// Writes the debug lines "Start: <function>" when made and "End: <function>"
// when it goes out of scope. Use it through BZ_LOG_SCOPE() (ExtendNSLog.h).
// With debug logging off it costs one flag read; an "End" is written only
// after its "Start", even when the switch changes in between.
class XDebugLogScope {
public:
    XDebugLogScope(const char* file, int line, const char* function)
        : file_(file), line_(line), function_(function == nullptr ? "" : function),
          active_(XGlobalConfiguration::sharedInstance().enableDebugLogs()) {
        if (active_) writeStart();
    }
    ~XDebugLogScope() {
        if (active_) writeEnd();
    }

    XDebugLogScope(const XDebugLogScope&) = delete;
    XDebugLogScope& operator=(const XDebugLogScope&) = delete;

private:
    void writeStart() const;
    void writeEnd() const;

    const char* file_;
    int line_;
    const char* function_;
    bool active_;
};

}  // namespace brontalzel
