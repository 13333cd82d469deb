#pragma once

#include <optional>
#include <string>

namespace brontalzel {

// Public for hosts; nothing in the library reads it.
struct XUserConfiguration {
    std::optional<std::string> userGender;
    std::optional<std::string> userAge;
};

}  // namespace brontalzel
