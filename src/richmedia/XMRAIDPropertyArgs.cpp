/*
 * Reads single values out of a command's string map and converts numbers and booleans for the
 * property objects.
 */
#include "richmedia/XMRAIDPropertyArgs.h"

#include <cmath>
#include <limits>

#include "platform/foundation/Text.h"

namespace brontalzel::mraidargs {

void readInteger(const Args& args, const char* key, int64_t& value) {
    auto found = args.find(key);
    if (found != args.end()) {
        value = platform::integerValue(found->second);
    }
}

bool isExactly(const Args& args, const char* key, const char* word) {
    auto found = args.find(key);
    return found != args.end() && found->second == word;
}

int64_t truncatedInteger(double value) {
    // NaN fails both range comparisons below, so it has to be caught before the cast.
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; everything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    // Casting a double outside the int64_t range is undefined behaviour, hence the clamping first:
    // 1e19 gives the maximum, while -2.7 passes through and becomes -2.
    if (value >= limit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

const char* javaScriptBool(bool value) {
    return value ? "true" : "false";
}

}  // namespace brontalzel::mraidargs
