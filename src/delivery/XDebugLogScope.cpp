#include "delivery/XDebugLogScope.h"

#include "delivery/ExtendNSLog.h"

namespace brontalzel {

XDebugLogScope::XDebugLogScope(const char* file, int line, const char* function)
    : file_(file), line_(line), function_(function == nullptr ? "" : function) {
    ExtendNSLog(file_, line_, function_, "\n\n\nStart: %s", function_);
}

XDebugLogScope::~XDebugLogScope() {
    ExtendNSLog(file_, line_, function_, "\n\n\nEnd: %s", function_);
}

}  // namespace brontalzel
