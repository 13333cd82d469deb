/*
 * Both lines carry the file, line and function given when the scope was made, the end line
 * included.
 */
#include "delivery/XDebugLogScope.h"

#include "delivery/ExtendNSLog.h"

namespace brontalzel {

void XDebugLogScope::writeStart() const { ExtendNSLog(file_, line_, function_, "\n\n\nStart: %s", function_); }

void XDebugLogScope::writeEnd() const { ExtendNSLog(file_, line_, function_, "\n\n\nEnd: %s", function_); }

}  // namespace brontalzel
