/*
 * Registers a banner view class that, once asked to load, waits briefly on the main run loop, then
 * paints itself, adds a label and calls its delegate. The steps go to one journal function shared
 * by the whole file: registerBanner sets it before the class is registered, and unregisterBanner
 * empties it after the class is gone. The placement and size are kept only for the journal line;
 * the other targeting and refresh setters take their values and ignore them.
 */
#include "SiblingAdSdk.h"

#include <memory>
#include <utility>

#include "BrontalZelSDK.h"

namespace demo::sibling {
namespace {

using namespace brontalzel;

Journal& journal() {
    static Journal instance;
    return instance;
}

// An empty journal, as before registerBanner and after unregisterBanner, drops the message;
// calling an empty std::function would throw.
void tell(const std::string& what, const std::string& detail = {}) {
    if (journal()) journal()(what, detail);
}

constexpr double kFillDelay = 0.5;

class DemoSiblingBanner : public BRBannerAdView {
public:
    // The constructor is private, so std::make_shared could not reach it. The view has to be owned
    // by a shared_ptr because loadAd calls shared_from_this.
    static std::shared_ptr<BRBannerAdView> create() { return std::shared_ptr<BRBannerAdView>(new DemoSiblingBanner()); }

    void setPlacementId(const std::string& placementId) override { placementId_ = placementId; }
    void setOpensInNativeBrowser(bool) override {}
    void setAge(const std::string&) override {}
    void setGender(int64_t) override {}
    void setCustomKeywords(std::map<std::string, std::string>) override {}
    void setLocationWithLatitude(double, double, std::optional<double>, double) override {}
    void setRootViewController(std::shared_ptr<platform::ViewController>) override {}
    void setAdSize(platform::Size size) override { size_ = size; }
    void setDelegate(std::weak_ptr<BRBannerAdViewDelegate> delegate) override { delegate_ = std::move(delegate); }
    void setAutoRefreshInterval(double) override {}

    void loadAd() override {
        tell("loadAd", "placement " + placementId_ + ", " + std::to_string(static_cast<int>(size_.width)) + "x" +
                           std::to_string(static_cast<int>(size_.height)));
        // The delayed task holds the banner weakly, so a pending fill does not keep a removed
        // banner alive; if it is gone by then, nothing is drawn and no delegate is called.
        const std::weak_ptr<DemoSiblingBanner> weak =
            std::static_pointer_cast<DemoSiblingBanner>(shared_from_this());
        platform::RunLoop::main().postDelayed(kFillDelay, weak, [weak] {
            if (const auto self = weak.lock()) self->fill();
        });
    }

private:
    DemoSiblingBanner() = default;

    void fill() {
        setBackgroundColor(platform::Color::rgba(0.93, 0.45, 0.12));
        const auto label = platform::Label::create(bounds());
        label->setText("Sibling SDK banner");
        label->setTextColor(platform::Color::whiteColor());
        addSubview(label);
        tell("delivers its banner");
        // Both are optional: the delegate may have been released since setDelegate, and its
        // callback is a member that may be unset.
        if (const auto delegate = delegate_.lock(); delegate && delegate->adDidReceiveAd) delegate->adDidReceiveAd(this);
    }

    std::string placementId_;
    platform::Size size_;
    std::weak_ptr<BRBannerAdViewDelegate> delegate_;
};

}  // namespace

void registerBanner(Journal journal) {
    // The parameter hides the function of the same name, hence the qualified call.
    sibling::journal() = std::move(journal);
    registerSiblingBannerAdView<BRBannerAdView>([] { return DemoSiblingBanner::create(); });
}

void unregisterBanner() {
    platform::ClassRegistry::shared().unregisterClass(kBRBannerAdViewClassName);
    sibling::journal() = nullptr;
}

}  // namespace demo::sibling
