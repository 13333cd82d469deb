#pragma once

#include <map>
#include <string>

#include "vast/XVASTAd.h"

namespace brontalzel::test {

// Every value under a root, flattened to "path" -> text, so that a table can
// name the values it expects: "inlineAd.creativesArray[0].linearAds.duration"
// -> "00:00:30". An absent text, record or list reads kAbsent; a list also
// gives its size under its own path ("[2]"), then its elements.
using VastDump = std::map<std::string, std::string>;

inline constexpr const char* kAbsent = "(nil)";

VastDump dumpVastRoot(const XVASTAd& root);

}  // namespace brontalzel::test
