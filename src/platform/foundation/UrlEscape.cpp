#include "platform/foundation/UrlEscape.h"

namespace brontalzel::platform {

std::string percentEscape(std::string_view text) { return std::string(text); }

std::optional<std::string> percentDecode(std::string_view text) { return std::string(text); }

std::string percentEscapeQueryValue(std::string_view text) { return std::string(text); }

}  // namespace brontalzel::platform
