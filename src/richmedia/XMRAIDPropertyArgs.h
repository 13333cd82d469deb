#pragma once

#include <cstdint>
#include <map>
#include <string>

// Reading the parameters of the MRAID property commands, shared by the three
// property objects.
namespace brontalzel::mraidargs {

using Args = std::map<std::string, std::string>;

// Overwrites `value` with the integer reading of the parameter when the key is there.
void readInteger(const Args& args, const char* key, int64_t& value);
// Whether the parameter is there and is exactly `word` (case-sensitive, no trimming).
bool isExactly(const Args& args, const char* key, const char* word);
// `value` truncated toward zero, saturating at the integer's limits (NaN gives 0).
int64_t truncatedInteger(double value);
// "true" or "false", as the page writes its booleans.
const char* javaScriptBool(bool value);

}  // namespace brontalzel::mraidargs
