#pragma once

#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mediation/XMediationInterface.h"
#include "platform/foundation/Error.h"
#include "platform/ui/Geometry.h"

namespace brontalzel {

namespace platform {
class ViewController;
}

class BRAdProtocol;
class BRBannerAdView;
class XAdView;
struct BRBannerAdViewDelegate;

// Loads a banner of the sibling ad SDK inside the ad view: makes the
// sibling's banner view by its class name, hands it the targeting values the
// coordinator set, puts it into the ad view in place of what the ad view
// showed, loads it and passes the sibling's events on to the delegate (the
// coordinator), naming the ad view of the load the banner view belongs to.
//
// A new load replaces the banner view the adapter holds. An earlier banner
// view still shown in its own ad view (two slots mediating at once) keeps
// reporting for that ad view, so neither slot goes silent; once it has left
// its ad view, its events are not heard any more. Main thread only.
class XMediationBanner : public XMediationInterface {
public:
    // The process-wide adapter, made on first use; it lives for the rest of
    // the process.
    static const std::shared_ptr<XMediationBanner>& sharedInstance();

    // Called by the coordinator once it has set the delegate and the
    // targeting values. A missing sibling class reports error 1008 before
    // this returns and leaves the ad view as it was.
    void loadAdWithXAdView(const std::shared_ptr<XAdView>& adView, const std::optional<std::string>& placementId,
                           platform::Size size, const std::shared_ptr<platform::ViewController>& rootViewController);

    // The requested banner size of the current load.
    float bannerWidth() const { return bannerWidth_; }
    void setBannerWidth(float width) { bannerWidth_ = width; }
    float bannerHeight() const { return bannerHeight_; }
    void setBannerHeight(float height) { bannerHeight_ = height; }

    // The sibling's events, passed on to the delegate (its receiver calls them).
    void adDidReceiveAd(BRAdProtocol* ad);
    void adRequestFailedWithError(BRAdProtocol* ad, std::optional<platform::Error> error);
    void adWasClicked(BRAdProtocol* ad);
    void adWillClose(BRAdProtocol* ad);
    void adDidClose(BRAdProtocol* ad);
    void adWillPresent(BRAdProtocol* ad);
    void adDidPresent(BRAdProtocol* ad);
    void adWillLeaveApplication(BRAdProtocol* ad);

    // What the current load holds.
    const std::shared_ptr<BRBannerAdView>& bRBannerAdView() const { return bRBannerAdView_; }
    const std::shared_ptr<XAdView>& adView() const { return adView_; }

    // Drops the banner view, its event receiver and the ad view.
    void releaseMemory();
    // Tests: releaseMemory, and every value back to its default.
    void reset();

private:
    XMediationBanner() = default;

    // A banner view of an earlier load and what its events name.
    struct EarlierLoad {
        std::weak_ptr<BRBannerAdView> banner;
        std::shared_ptr<BRBannerAdViewDelegate> receiver;
        std::weak_ptr<XAdView> adView;
    };
    // The banner view and ad view an event speaks for.
    struct ReportingLoad {
        std::shared_ptr<BRBannerAdView> banner;
        std::shared_ptr<XAdView> adView;
    };
    class ReportScope;

    std::shared_ptr<BRBannerAdViewDelegate> makeSiblingDelegate(const std::shared_ptr<BRBannerAdView>& banner);
    void keepCurrentLoadAsEarlier();
    // Nothing when the event comes from a banner view that has left its ad
    // view, or whose ad view is gone.
    std::optional<ReportingLoad> reportingLoad() const;
    template <class... Args>
    static void speakFor(std::function<void(Args...)>& event, std::weak_ptr<XMediationBanner> adapter,
                         std::weak_ptr<BRBannerAdViewDelegate> receiver, const BRBannerAdView* banner);
    void configure(BRBannerAdView& banner, const XAdView* adView, const std::optional<std::string>& placementId,
                   platform::Size size, const std::shared_ptr<platform::ViewController>& rootViewController);
    static void showInAdView(const std::shared_ptr<BRBannerAdView>& banner, XAdView* adView);

    void reportForItsLoad(Report operation);

    std::shared_ptr<BRBannerAdView> bRBannerAdView_;
    std::shared_ptr<XAdView> adView_;
    // Made anew for each banner view, which holds it weakly.
    std::shared_ptr<BRBannerAdViewDelegate> siblingDelegate_;
    std::vector<EarlierLoad> earlierLoads_;
    // Set while an event of an earlier load's banner view is handled.
    const BRBannerAdView* reportingBanner_ = nullptr;
    float bannerWidth_ = 0;
    float bannerHeight_ = 0;
};

}  // namespace brontalzel
