#pragma once

#include "platform/foundation/Url.h"

#include <optional>
#include <string>

namespace brontalzel {

class XAdManager;

// What puts a classified answer on screen: the image banner view, the VAST
// reader with its video view, the web view agent. Those live in the
// subsystems built on this one, so the ad manager reaches them through this
// seam, set by whoever makes the manager. The manager has already written the
// ad view's kind and registrations and does the reporting around each call;
// a renderer makes the views, wires their reports back to the manager's
// relays and reports its own failures through `reportFailure`.
//
// Each call comes on the main thread, from inside the manager's dispatch,
// with the manager that classified the answer; the manager is kept alive for
// the call.
class XAdManagerRenderer {
public:
    virtual ~XAdManagerRenderer() = default;

    // An image banner in place of what the ad view shows, loading `imageURL`;
    // a tap opens `clickThroughURL`. False when there is no ad view to show
    // it in.
    virtual bool showImageAd(XAdManager& manager, const std::optional<platform::Url>& imageURL,
                             const std::optional<platform::Url>& clickThroughURL) = 0;
    // The VAST document `vastText` (and the wrapper documents it leads to):
    // the video ad's own impressions, then its video view over what the ad
    // view shows, started once its media file has been checked.
    virtual void showVideoAd(XAdManager& manager, const std::optional<std::string>& vastText) = 0;
    // The page in a web view agent in place of what the ad view shows. True
    // when the page went to a web view: the answer then counts as handled and
    // its impression waits for the render permission.
    virtual bool showRichMediaAd(XAdManager& manager, const std::optional<std::string>& html,
                                 const std::optional<platform::Url>& baseUrl) = 0;
};

}  // namespace brontalzel
