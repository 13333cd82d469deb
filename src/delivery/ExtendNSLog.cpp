/*
 * Turns one printf-style call into a single entry for the platform's debug sink. The switch is
 * checked first, then the message is formatted and given its line break, and last it is set under
 * the file name, line and function.
 */
#include "delivery/ExtendNSLog.h"

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

namespace brontalzel {
namespace {

// Gives "b.cpp" for "/src/b.cpp" and "b" for "/src/b/". A path of slashes alone is cut to "/" and
// returned so.
std::string_view lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    return (slash == std::string_view::npos || path.size() == 1) ? path : path.substr(slash + 1);
}

}  // namespace

void ExtendNSLog(const char* file, int line, const char* function, const char* format, ...) {
    // A null format has to leave here, before formatting reads it.
    if (!XGlobalConfiguration::sharedInstance().enableDebugLogs() || format == nullptr) {
        return;
    }
    std::va_list arguments;
    va_start(arguments, format);
    std::string message = platform::formatLogMessage(format, arguments);
    va_end(arguments);
    // The format gets the line break, not the message: a format ending in
    // "\n" whose argument ends in one too keeps both.
    const std::string_view formatText(format);
    if (formatText.empty() || formatText.back() != '\n') {
        message += '\n';
    }
    const std::string fileName(lastPathComponent(file == nullptr ? "" : file));
    platform::writeDebugLog(platform::formatC("\nDebug:\n%s:%d\n%s \n%s", fileName.c_str(), line,
                                              function == nullptr ? "" : function, message.c_str()));
}

}  // namespace brontalzel
