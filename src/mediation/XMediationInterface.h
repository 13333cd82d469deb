#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "views/XMediationInterfaceDelegate.h"
#include "mediation/XMediationType.h"
#include "platform/foundation/Error.h"
#include "platform/services/Location.h"

namespace brontalzel {

// The values that travel with a mediated load, common to the coordinator and
// its two adapters. Plain values; the coordinator sets them on an adapter
// before each load. Main thread only.
class XMediationInterface : public std::enable_shared_from_this<XMediationInterface> {
public:
    virtual ~XMediationInterface();

    // The coordinator for an adapter, the ad view for the coordinator.
    std::shared_ptr<XMediationInterfaceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XMediationInterfaceDelegate> delegate) { delegate_ = std::move(delegate); }
    XMediationType xMediationType() const { return xMediationType_; }
    void setXMediationType(XMediationType type) { xMediationType_ = type; }
    // Clicks of the mediated ad should open inside the app.
    bool shouldOpenInAppBrowser() const { return shouldOpenInAppBrowser_; }
    void setShouldOpenInAppBrowser(bool value) { shouldOpenInAppBrowser_ = value; }
    // -1: not given.
    int32_t mediationAge() const { return mediationAge_; }
    void setMediationAge(int32_t age) { mediationAge_ = age; }
    // -1: not given.
    int32_t mediationGender() const { return mediationGender_; }
    void setMediationGender(int32_t gender) { mediationGender_ = gender; }
    const std::map<std::string, std::string>& mediationKeywords() const { return mediationKeywords_; }
    void setMediationKeywords(std::map<std::string, std::string> keywords) { mediationKeywords_ = std::move(keywords); }
    const std::optional<platform::Location>& userLocation() const { return userLocation_; }
    void setUserLocation(std::optional<platform::Location> location) { userLocation_ = std::move(location); }
    // Mediation goes ahead whatever the switches say.
    bool isMediationMandate() const { return isMediationMandate_; }
    void setIsMediationMandate(bool mandate) { isMediationMandate_ = mandate; }

protected:
    XMediationInterface() = default;

    // Every value back to its default (tests reset the shared instances).
    void resetValues();

    using Report = std::function<void(XMediationInterface*, XAdView*)> XMediationInterfaceDelegate::*;
    // Sends one report to the delegate when it implements it, naming this
    // object and `adView`.
    void report(Report operation, XAdView* adView);
    void reportFailure(std::optional<platform::Error> error, XAdView* adView);

private:
    std::weak_ptr<XMediationInterfaceDelegate> delegate_;
    XMediationType xMediationType_ = XMediationTypeBanner;
    bool shouldOpenInAppBrowser_ = false;
    int32_t mediationAge_ = -1;
    int32_t mediationGender_ = -1;
    std::map<std::string, std::string> mediationKeywords_;
    std::optional<platform::Location> userLocation_;
    bool isMediationMandate_ = false;
};

}  // namespace brontalzel
