#pragma once

#include "platform/foundation/Url.h"

#include <memory>
#include <optional>
#include <string>

namespace brontalzel {

class XAdManager;
struct XAdInfo;

// The hand-offs that put a classified answer on screen: the image banner
// view, the VAST reader with its video view, the web view agent. Those live
// in the subsystems built on this one, so the ad manager reaches them through
// this seam, set by whoever makes the manager. Each call comes on the main
// thread, from inside the manager's dispatch, with the manager that
// classified the answer; the manager is kept alive for the call.
class XAdManagerRenderer {
public:
    virtual ~XAdManagerRenderer() = default;

    // An image ad named by an ordinary answer (its "FileUrl", its "ClkUrl").
    virtual void loadImageAdTypeWithAdInfo(XAdManager& manager, const std::shared_ptr<XAdInfo>& adInfo) = 0;
    // An image reached by a redirect: `url` is the redirect request's own
    // URL; the click-through is the manager's carried click URL.
    virtual void loadImageAdTypeWithURL(XAdManager& manager, const std::optional<platform::Url>& url) = 0;
    // A VAST video ad read from the record's text.
    virtual void loadVastAdWithAdInfo(XAdManager& manager, const std::shared_ptr<XAdInfo>& adInfo) = 0;
    // HTML or MRAID (or, for an instream slot, HTML for the host). True when
    // the page went to a web view: the answer then counts as handled and its
    // impression waits for the render permission.
    virtual bool loadRichMediaAdWithAdInfo(XAdManager& manager, const std::shared_ptr<XAdInfo>& adInfo,
                                           const std::optional<std::string>& html,
                                           const std::optional<platform::Url>& baseUrl) = 0;
};

}  // namespace brontalzel
