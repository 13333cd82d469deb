#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brontalzel::platform {

// The host app's translation of a key, from "<language>.lproj/<table>.strings" in the host's
// resources (the language from LANGUAGE or LANG, then "Base" and "en"), else "<table>.strings"
// at the top. A key no table has gives the default value, or the key itself when the
// default is empty.
std::string localizedString(const std::string& key, const std::string& defaultValue = {},
                            const std::string& table = "Localizable");

// Reads a strings table ("key" = "value"; with C-style escapes and comments; UTF-8).
// None when the text is not such a table.
std::optional<std::map<std::string, std::string>> parseStringsTable(std::string_view text);

}  // namespace brontalzel::platform
