/*
 * Translates the mediation values into the forms the sibling ad takes and sends them to it through
 * its setters.
 */
#include "mediation/XMediationTargeting.h"

#include "mediation/BRAdProtocol.h"
#include "mediation/XMediationInterface.h"

namespace brontalzel {

std::string xMediationAgeText(int32_t age) { return std::to_string(age); }

int64_t xMediationGenderCode(int32_t gender) {
    if (gender == -1) return 0;
    if (gender == 0) return 2;
    // Anything but -1 and 0 ends here, so 1, 5 and -2 all give 1.
    return 1;
}

void sendMediationTargeting(BRAdProtocol& ad, const XMediationInterface& values) {
    ad.setAge(xMediationAgeText(values.mediationAge()));
    ad.setGender(xMediationGenderCode(values.mediationGender()));
    ad.setCustomKeywords(values.mediationKeywords());
    if (const auto& location = values.userLocation()) {
        ad.setLocationWithLatitude(location->latitude, location->longitude, location->timestamp,
                                   location->horizontalAccuracy);
    } else {
        // The setter is called without a location too, so the ad gets a definite value either way.
        ad.setLocationWithLatitude(0, 0, std::nullopt, 0);
    }
}

}  // namespace brontalzel
