#pragma once

#include "platform/net/Cookie.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <memory>
#include <optional>
#include <string>

namespace brontalzel {

struct XAdSlotConfiguration;

// Keeps the ad server's cookies across requests through the platform's shared
// cookie storage (it has none of its own). Builds the Cookie header of ad and
// tracking requests and stores the cookies of their answers. Made for one
// request or one completion and dropped afterwards.
class XCookieManager {
public:
    // No slot settings: child privacy counts as off.
    static std::shared_ptr<XCookieManager> create();
    static std::shared_ptr<XCookieManager> create(std::shared_ptr<XAdSlotConfiguration> slotConfiguration);

    // Stores the cookies the answer sets (HTTP answers only; none stores nothing).
    void persistCookies(const platform::HttpResponse* response) const;

    // Sets the Cookie header of `request`: the stored cookies for its URL
    // (for a child-privacy slot only the ad server's own, named "KTQ..."),
    // then "DAPROPS". When DAPROPS cannot be formed the request gets no
    // Cookie header at all. Other header fields stay.
    void attachCookiesToHeaderWithRequest(platform::HttpRequest* request,
                                          const std::optional<std::string>& domainName) const;

    // The device-properties cookie for the domain; none without a domain.
    std::optional<platform::Cookie> DAPROPSCookieWithDomainName(const std::optional<std::string>& domainName) const;

    // The aspect ratio "w/h" reduced by the largest common divisor found
    // counting down from half the smaller side plus one (so 320 by 320 gives 2/2).
    static std::string getFractionsWithWidth(float width, float height);
    // The main screen's scale, truncated to an integer.
    static std::string getDevicePixelRatio();
    // The pixel ratio for a screen scale; "2" for a screen that has none.
    static std::string devicePixelRatioForScale(std::optional<double> scale);

    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration() const { return slotConfiguration_; }

    static constexpr const char* kDAPROPSCookieName = "DAPROPS";
    // Names of the ad server's own cookies begin with this (any case).
    static constexpr const char* kAdServerCookiePrefix = "KTQ";

private:
    explicit XCookieManager(std::shared_ptr<XAdSlotConfiguration> slotConfiguration);

    bool childPrivacy() const;

    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
};

}  // namespace brontalzel
