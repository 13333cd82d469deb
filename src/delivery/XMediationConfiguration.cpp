/*
 * Keeps no state: a preference passed in is dropped, and both queries answer none whatever was set
 * or asked.
 */
#include "delivery/XMediationConfiguration.h"

namespace brontalzel {

std::optional<nlohmann::json> XMediationConfiguration::secondaryServerPreference() const {
    return std::nullopt;
}

// The value is discarded, so setting one does not change what secondaryServerPreference() returns.
void XMediationConfiguration::setSecondaryServerPreference(const std::optional<nlohmann::json>&) {}

std::optional<std::string> XMediationConfiguration::ZelURLTemplateWithDomainName(const std::string&,
                                                                                 const std::string&,
                                                                                 const std::string&) const {
    return std::nullopt;
}

}  // namespace brontalzel
