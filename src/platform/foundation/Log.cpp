/*
 * Formats printf-style messages and passes each entry to standard error or, while that sink is
 * captured, to a list in memory. Both sinks, their capture flags and their lists share one mutex,
 * which is held through the write so that entries from different threads do not mix. Switching
 * capture off keeps the lines gathered so far until clear is called.
 */
#include "platform/foundation/Log.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace brontalzel::platform {
namespace {

struct LogState {
    std::mutex mutex;
    bool captureSystem = false;
    bool captureDebug = false;
    std::vector<std::string> systemLines;
    std::vector<std::string> debugLines;
};

// Built on first use, so logging works even from the initialisers of other static objects.
LogState& state() {
    static LogState instance;
    return instance;
}

void writeToStandardError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool endsWithLineBreak(const std::string& text) {
    return !text.empty() && text.back() == '\n';
}

}  // namespace

std::string formatLogMessage(const char* format, std::va_list arguments) {
    if (format == nullptr) {
        return {};
    }
    // A format without conversions is its own text, and "%s" is its argument's
    // (NULL written as glibc writes it): most log lines are one of the two.
    if (std::strchr(format, '%') == nullptr) {
        return std::string(format);
    }
    if (std::strcmp(format, "%s") == 0) {
        std::va_list reading;
        // Each reading goes through a copy, because a va_list is used up by va_arg or vsnprintf
        // and the caller's must stay as it was.
        va_copy(reading, arguments);
        const char* text = va_arg(reading, const char*);
        va_end(reading);
        return std::string(text == nullptr ? "(null)" : text);
    }
    // One pass into the stack for the usual short text; a second one only
    // for a longer text.
    char buffer[512];
    std::va_list writing;
    va_copy(writing, arguments);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, writing);
    va_end(writing);
    if (length <= 0) {
        return {};
    }
    // length leaves out the closing zero: 511 characters still fit the 512 bytes, while 512 do not
    // and take the second pass.
    if (static_cast<size_t>(length) < sizeof buffer) {
        return std::string(buffer, static_cast<size_t>(length));
    }
    // One extra byte for the zero that vsnprintf writes, cut off again by the resize.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    va_copy(writing, arguments);
    std::vsnprintf(text.data(), text.size(), format, writing);
    va_end(writing);
    text.resize(static_cast<size_t>(length));
    return text;
}

void systemLog(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    // Formatted before the lock is taken, so a long message does not hold up other threads.
    std::string message = formatLogMessage(format, arguments);
    va_end(arguments);

    LogState& log = state();
    std::lock_guard lock(log.mutex);
    if (log.captureSystem) {
        log.systemLines.push_back(std::move(message));
        return;
    }
    if (!endsWithLineBreak(message)) {
        message += '\n';
    }
    writeToStandardError(message);
}

void writeDebugLog(const std::string& text) {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    if (log.captureDebug) {
        log.debugLines.push_back(text);
        return;
    }
    writeToStandardError(text);
}

void LogSink::captureSystemLog(bool capture) {
    std::lock_guard lock(state().mutex);
    state().captureSystem = capture;
}

void LogSink::captureDebugLog(bool capture) {
    std::lock_guard lock(state().mutex);
    state().captureDebug = capture;
}

std::vector<std::string> LogSink::systemLines() {
    std::lock_guard lock(state().mutex);
    return state().systemLines;
}

std::vector<std::string> LogSink::debugLines() {
    std::lock_guard lock(state().mutex);
    return state().debugLines;
}

void LogSink::clear() {
    std::lock_guard lock(state().mutex);
    state().systemLines.clear();
    state().debugLines.clear();
}

}  // namespace brontalzel::platform
