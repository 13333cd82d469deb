#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel {

// A text read from a VAST document; none means absent.
using XVASTText = std::optional<std::string>;

// A mutable list that several holders share, as the video view appends to a
// linear record's own tracking list. A null pointer is an absent list, kept
// apart from an empty one.
template <typename T>
using XVASTList = std::shared_ptr<std::vector<T>>;

template <typename T>
XVASTList<T> makeXVASTList() {
    return std::make_shared<std::vector<T>>();
}

// An element's attributes, name to value; none when the element has none.
using XVASTAttributes = std::map<std::string, std::string>;

// The value under `key` (compared exactly); none when the key, or the whole
// dictionary, is missing. Every attribute setter reads through this, so a
// missing key clears what the property held before.
XVASTText xVASTAttributeValue(const std::optional<XVASTAttributes>& attributes, const char* key);

}  // namespace brontalzel
