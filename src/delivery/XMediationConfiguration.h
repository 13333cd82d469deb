#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brontalzel {

// Public for hosts; nothing in the library reads it, and it keeps nothing.
class XMediationConfiguration {
public:
    std::optional<nlohmann::json> secondaryServerPreference() const;  // always none
    void setSecondaryServerPreference(const std::optional<nlohmann::json>& preference);

    // Always none.
    std::optional<std::string> ZelURLTemplateWithDomainName(const std::string& domainName, const std::string& pageName,
                                                            const std::string& adPosition) const;
};

}  // namespace brontalzel
