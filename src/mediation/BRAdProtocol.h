#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace brontalzel {

// What every ad object of the sibling ad SDK accepts: its banner view and
// its interstitial. The sibling SDK is not part of this library. A host that
// links it registers its classes in platform::ClassRegistry under their own
// names, and the mediation adapters make them there and drive them through
// these operations only; no result is used. After loadAd the outcome and
// every later event come back through the ad's delegate (BRAdDelegate), on
// the main thread.
class BRAdProtocol {
public:
    virtual ~BRAdProtocol() = default;

    virtual void setPlacementId(const std::string& placementId) = 0;
    virtual void setOpensInNativeBrowser(bool opensInNativeBrowser) = 0;
    // The age in decimal; "-1" when it is not known.
    virtual void setAge(const std::string& age) = 0;
    // 0 not known; 1 or 2 the sibling's two gender codes.
    virtual void setGender(int64_t gender) = 0;
    virtual void setCustomKeywords(std::map<std::string, std::string> keywords) = 0;
    // Degrees, seconds since the epoch, metres; 0, 0, none, 0 without a fix.
    virtual void setLocationWithLatitude(double latitude, double longitude, std::optional<double> timestamp,
                                         double horizontalAccuracy) = 0;
    virtual void loadAd() = 0;
};

}  // namespace brontalzel
