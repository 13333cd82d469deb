#pragma once

#include <memory>
#include <optional>
#include <string>

#include "delivery/XAdManagerRenderer.h"
#include "platform/foundation/Url.h"
#include "views/XAdManagerRelays.h"

namespace brontalzel {

class XAdView;
class XVASTVideoView;
struct XVASTAd;

// Puts the answers of one ad manager on screen in its ad view: an image in an
// image banner view, HTML in a web view agent, a VAST video ad in a video
// view once its documents are read and its media file checked. Every view it
// makes reports to the manager through the manager's relays, which this
// renderer keeps.
//
// One renderer serves one manager, which holds it. Main thread only.
class XAdViewRenderer : public XAdManagerRenderer {
public:
    static std::shared_ptr<XAdViewRenderer> create(std::weak_ptr<XAdManager> manager);

    bool showImageAd(XAdManager& manager, const std::optional<platform::Url>& imageURL,
                     const std::optional<platform::Url>& clickThroughURL) override;
    // Reports a reading failure through the manager and ends there; else the
    // ad's impressions go out now. No creative reports 1002, no media file to
    // play 1012. Otherwise the video view takes the place of the ad view's
    // last one, and the media check follows on the next turn of the main loop
    // (it keeps the manager alive until it has run).
    void showVideoAd(XAdManager& manager, const std::optional<std::string>& vastText) override;
    bool showRichMediaAd(XAdManager& manager, const std::optional<std::string>& html,
                         const std::optional<platform::Url>& baseUrl) override;

    const XAdManagerRelays& relays() const { return relays_; }

private:
    explicit XAdViewRenderer(std::weak_ptr<XAdManager> manager);

    static std::shared_ptr<XAdView> adViewOf(const XAdManager& manager);
    std::shared_ptr<XVASTVideoView> makeVideoView(const XAdManager& manager, const XAdView& adView) const;
    static void retireVideoViews(XAdView& adView);
    static void queueMediaCheck(XAdManager& manager, const std::shared_ptr<XAdView>& adView,
                                const std::shared_ptr<XVASTVideoView>& videoView, const std::string& mediaURLText,
                                const std::shared_ptr<XVASTAd>& root);

    XAdManagerRelays relays_;
};

}  // namespace brontalzel
