#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "mediation/BRBannerAdView.h"
#include "mediation/BRInterstitialAd.h"
#include "platform/services/ClassRegistry.h"

namespace brontalzel {

// How a host hands the library the classes of its sibling ad SDK. Mediation
// finds them by name and makes them through the interface it drives, so each
// is registered under the interface type: the banner view as BRBannerAdView
// under "BRBannerAdView", the interstitial as BRInterstitialAd under
// "BRInterstitialAd". These two calls do exactly that for a concrete class:
//
//   registerSiblingBannerAdView<MySiblingBanner>();
//   registerSiblingInterstitialAd<MySiblingInterstitial>([] { return MySiblingInterstitial::make(); });
//
// Registering by hand works the same way:
//   platform::ClassRegistry::shared().registerClass<BRBannerAdView>("BRBannerAdView", factory);
// A registration under those names with any other type is refused, with a
// line in the system log naming the type expected.

template <class Banner>
void registerSiblingBannerAdView(std::function<std::shared_ptr<Banner>()> factory) {
    static_assert(std::is_base_of_v<BRBannerAdView, Banner>, "the sibling's banner view derives from BRBannerAdView");
    if (!factory) return;
    platform::ClassRegistry::shared().registerClass<BRBannerAdView>(
        kBRBannerAdViewClassName, [factory = std::move(factory)]() -> std::shared_ptr<BRBannerAdView> { return factory(); });
}

template <class Banner>
void registerSiblingBannerAdView() {
    registerSiblingBannerAdView<Banner>([] { return std::make_shared<Banner>(); });
}

template <class Interstitial>
void registerSiblingInterstitialAd(std::function<std::shared_ptr<Interstitial>()> factory) {
    static_assert(std::is_base_of_v<BRInterstitialAd, Interstitial>,
                  "the sibling's interstitial derives from BRInterstitialAd");
    if (!factory) return;
    platform::ClassRegistry::shared().registerClass<BRInterstitialAd>(
        kBRInterstitialAdClassName,
        [factory = std::move(factory)]() -> std::shared_ptr<BRInterstitialAd> { return factory(); });
}

template <class Interstitial>
void registerSiblingInterstitialAd() {
    registerSiblingInterstitialAd<Interstitial>([] { return std::make_shared<Interstitial>(); });
}

}  // namespace brontalzel
