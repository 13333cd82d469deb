#pragma once

#include <functional>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"

namespace brontalzel {

class XMRAIDBannerView;

// What an image banner view tells its owner (the ad manager) about a load.
// Every operation is optional: an empty member is one the receiver does not
// implement. The banner sends only the first two, once per load, and expects
// its receiver to implement both; the others are declared for receivers that
// share this protocol and are never sent. The banner holds this object weakly.
struct XMRAIDBannerViewDelegate {
    // The image is on screen.
    std::function<void(XMRAIDBannerView* bannerView)> xStandardBannerAdDidLoad;
    // The download failed (the platform's error, unchanged) or its data is no
    // image (1006 in XAdErrorDomain).
    std::function<void(const platform::Error& error, XMRAIDBannerView* bannerView)>
        xStandardBannerAdDidFailWithErrorBannerView;
    std::function<void(XMRAIDBannerView* bannerView)> xStandardBannerWillLoadAd;
    std::function<void(XMRAIDBannerView* bannerView)> xStandardBannerDidReceiveNoAd;
    std::function<void(XMRAIDBannerView* bannerView, std::optional<platform::Url> clickURL)>
        xStandardBannerDidClickOnAdClickURL;
    std::function<void(XMRAIDBannerView* bannerView)> xStandardBannerDidClose;
};

}  // namespace brontalzel
