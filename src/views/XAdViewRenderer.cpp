#include "views/XAdViewRenderer.h"

#include <utility>
#include <vector>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XAdManager.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XMobileAdSubType.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"
#include "richmedia/XWebViewAgent.h"
#include "vast/XVASTAd.h"
#include "vast/XVASTVideoView.h"
#include "views/XAdView.h"
#include "views/XMRAIDBannerView.h"
#include "views/XVideoAdReader.h"
#include "views/XVideoInAppBrowser.h"

namespace brontalzel {
namespace {

// The view's own size, at the view's origin.
platform::Rect contentFrameOf(const XAdView& adView) {
    const platform::Rect frame = adView.frame();
    return platform::Rect(0, 0, frame.width(), frame.height());
}

// A new image or HTML ad replaces whatever the view showed.
void removeEverySubview(XAdView& adView) {
    const std::vector<std::shared_ptr<platform::View>> shown = adView.subviews();
    for (const auto& subview : shown) subview->removeFromSuperview();
}

}  // namespace

std::shared_ptr<XAdViewRenderer> XAdViewRenderer::create(std::weak_ptr<XAdManager> manager) {
    return std::shared_ptr<XAdViewRenderer>(new XAdViewRenderer(std::move(manager)));
}

XAdViewRenderer::XAdViewRenderer(std::weak_ptr<XAdManager> manager) : relays_(std::move(manager)) {}

std::shared_ptr<XAdView> XAdViewRenderer::adViewOf(const XAdManager& manager) {
    return std::dynamic_pointer_cast<XAdView>(manager.adView());
}

bool XAdViewRenderer::showImageAd(XAdManager& manager, const std::optional<platform::Url>& imageURL,
                                  const std::optional<platform::Url>& clickThroughURL) {
    const std::shared_ptr<XAdView> adView = adViewOf(manager);
    if (!adView) return false;
    removeEverySubview(*adView);
    const auto banner = XMRAIDBannerView::create(contentFrameOf(*adView), relays_.bannerViewDelegate());
    const auto& slot = manager.slotConfiguration();
    banner->setIsScalingAllowed(slot && slot->scalingAllowed);
    banner->setClickThroughUrl(clickThroughURL);
    banner->loadImageWithURL(imageURL, adView);
    adView->addSubview(banner);
    return true;
}

bool XAdViewRenderer::showRichMediaAd(XAdManager& manager, const std::optional<std::string>& html,
                                      const std::optional<platform::Url>& baseUrl) {
    const std::shared_ptr<XAdView> adView = adViewOf(manager);
    if (!adView) return false;
    removeEverySubview(*adView);
    const auto agent = XWebViewAgent::create(contentFrameOf(*adView), true, relays_.webViewAgentDelegate());
    adView->addSubview(agent);
    agent->loadHTMLString(html, baseUrl, adView);
    return true;
}

void XAdViewRenderer::showVideoAd(XAdManager& manager, const std::optional<std::string>& vastText) {
    const XVideoAdReader::Reading reading = XVideoAdReader::read(vastText);
    if (reading.failure) {
        manager.reportFailure(reading.failure);
        return;
    }
    // The ad's own impressions go out before its media file is tested.
    manager.trackImpressionURLs(XVideoAdReader::impressionURLs(reading.root));
    if (!XVideoAdReader::hasCreatives(reading.root)) {
        manager.reportFailure(makeXAdError(XAdErrorMessage::NoAdsAvailableFromServer));
        return;
    }
    const std::shared_ptr<XAdView> adView = adViewOf(manager);
    if (!adView) return;

    // Added over what the view shows, in place of the last video only.
    retireVideoViews(*adView);
    const std::shared_ptr<XVASTVideoView> videoView = makeVideoView(manager, *adView);
    adView->addSubview(videoView);
    const std::vector<std::string> media = videoView->videoURLFromVASTAd(reading.root);
    if (media.empty()) {
        videoView->removeFromSuperview();
        manager.reportFailure(makeXAdError(XAdErrorMessage::InvalidMovieURL));
        return;
    }
    queueMediaCheck(manager, adView, videoView, media.front(), reading.root);
}

// Each video hand-off replaces the video the ad view showed: kept, the old
// views would pile up with their players and observers.
void XAdViewRenderer::retireVideoViews(XAdView& adView) {
    const std::vector<std::shared_ptr<platform::View>> shown = adView.subviews();
    for (const auto& subview : shown) {
        if (const auto videoView = std::dynamic_pointer_cast<XVASTVideoView>(subview)) videoView->retire();
    }
}

// Play mode 4 fills the ad view's frame; a preroll plays in the host's own
// player, absent when the host gave none.
std::shared_ptr<XVASTVideoView> XAdViewRenderer::makeVideoView(const XAdManager& manager,
                                                               const XAdView& adView) const {
    const auto videoView = XVASTVideoView::create();
    videoView->setMobileAdSubTypes(adView.mobileAdSubTypes());
    if (adView.mobileAdSubTypes() == XMobileAdSubTypeVideoInterstitial) {
        videoView->setFrame(adView.frame());
    } else {
        videoView->setMoviePlayerInstance(manager.moviePlayerInstance());
    }
    videoView->setSlotConfiguration(manager.slotConfiguration());
    videoView->setDelegate(relays_.videoViewDelegate());
    videoView->setInAppBrowserOpener(XVideoInAppBrowser::opener());
    return videoView;
}

// The check blocks the main loop for at most the video view's bound; it runs
// after the dispatch that started the ad has ended, and only for a video
// view still in its ad view: one torn down or replaced meanwhile is checked,
// played and reported no more.
void XAdViewRenderer::queueMediaCheck(XAdManager& manager, const std::shared_ptr<XAdView>& adView,
                                      const std::shared_ptr<XVASTVideoView>& videoView,
                                      const std::string& mediaURLText, const std::shared_ptr<XVASTAd>& root) {
    const std::weak_ptr<XAdView> weakAdView = adView;
    platform::RunLoop::main().post([kept = manager.shared_from_this(), weakAdView, videoView, mediaURLText, root] {
        const std::shared_ptr<XAdView> shownIn = weakAdView.lock();
        if (!shownIn || videoView->superview().get() != shownIn.get()) {
            BZ_DEBUG_LOG_AS("loadVastAdWithAdInfo", "\n\nVideo taken off its ad view before its media check: %s", mediaURLText.c_str());
            return;
        }
        BZ_DEBUG_LOG_AS("loadVastAdWithAdInfo", "\n\nChecking media file: %s", mediaURLText.c_str());
        if (auto failure = videoView->startWithMediaFile(mediaURLText, root)) kept->reportFailure(std::move(failure));
    });
}

}  // namespace brontalzel
