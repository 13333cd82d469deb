#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brontalzel::platform {

// Escapes what cannot stand in a URL (space, '"', '<', '>', '\', '^', '`',
// '{', '|', '}', controls, non-ASCII as UTF-8 bytes, and a '%' that does not
// begin a valid %XX) and leaves reserved characters, '#' and valid %XX alone,
// so a correct URL passes through unchanged. '[' and ']' stay only in the
// authority of an absolute URL (an IP literal host); elsewhere they are escaped.
std::string percentEscape(std::string_view text);

// Strict decoding: a bad %XX or a result that is not valid UTF-8 gives none.
std::optional<std::string> percentDecode(std::string_view text);

// Escapes everything but the unreserved characters (letters, digits, "-._~"),
// for values inside a query or a form body.
std::string percentEscapeQueryValue(std::string_view text);

// Escapes every byte but ASCII letters, digits and the punctuation listed.
std::string percentEscapeAllBut(std::string_view text, std::string_view keptPunctuation);

}  // namespace brontalzel::platform
