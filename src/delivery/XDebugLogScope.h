#pragma once

namespace brontalzel {

// Writes the debug lines "Start: <function>" when made and "End: <function>"
// when it goes out of scope. Use it through BZ_LOG_SCOPE() (ExtendNSLog.h).
class XDebugLogScope {
public:
    XDebugLogScope(const char* file, int line, const char* function);
    ~XDebugLogScope();

    XDebugLogScope(const XDebugLogScope&) = delete;
    XDebugLogScope& operator=(const XDebugLogScope&) = delete;

private:
    const char* file_;
    int line_;
    const char* function_;
};

}  // namespace brontalzel
