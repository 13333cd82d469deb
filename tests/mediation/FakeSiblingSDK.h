#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediation/BRAdDelegate.h"
#include "mediation/BRBannerAdView.h"
#include "mediation/BRBannerAdViewDelegate.h"
#include "mediation/BRInterstitialAd.h"
#include "mediation/BRInterstitialAdDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/ui/ViewController.h"

namespace brontalzel::test {

// What the fakes and the recording delegates did, in order, one line each.
using Journal = std::vector<std::string>;

// The location as the sibling received it.
struct SiblingLocation {
    double latitude = -1;
    double longitude = -1;
    std::optional<double> timestamp;
    double horizontalAccuracy = -1;
    bool operator==(const SiblingLocation&) const = default;
};

// The values one sibling ad received, and its delegate; plays the sibling's
// events by the names of BRAdDelegate's members. `Base` is the sibling class
// it stands for.
template <class Base>
class FakeSiblingAd : public Base {
public:
    void setPlacementId(const std::string& value) override { note("setPlacementId"); placementId = value; }
    void setOpensInNativeBrowser(bool value) override { note("setOpensInNativeBrowser"); opensInNativeBrowser = value; }
    void setAge(const std::string& value) override { note("setAge"); age = value; }
    void setGender(int64_t value) override { note("setGender"); gender = value; }
    void setCustomKeywords(std::map<std::string, std::string> value) override {
        note("setCustomKeywords"); keywords = std::move(value);
    }
    void setLocationWithLatitude(double latitude, double longitude, std::optional<double> timestamp,
                                 double horizontalAccuracy) override {
        note("setLocationWithLatitude");
        location = SiblingLocation{latitude, longitude, timestamp, horizontalAccuracy};
    }
    void loadAd() override {
        note("loadAd");
        ++loadCount;
        willLoad();
        if (onLoadAd) onLoadAd();
    }

    // Sends one event, as the sibling would; the delegate is held for the
    // length of the call.
    void play(const std::string& event, std::optional<platform::Error> error = std::nullopt) {
        const auto receiver = delegate.lock();
        if (!receiver) return;
        if (event == "adRequestFailedWithError") {
            if (receiver->adRequestFailedWithError) receiver->adRequestFailedWithError(this, std::move(error));
            return;
        }
        const auto member = simpleEvent(event);
        ASSERT_NE(member, nullptr) << event;
        if (*receiver.*member) (*receiver.*member)(this);
    }

    std::optional<std::string> placementId;
    std::optional<bool> opensInNativeBrowser;
    std::optional<std::string> age;
    std::optional<int64_t> gender;
    std::optional<std::map<std::string, std::string>> keywords;
    std::optional<SiblingLocation> location;
    std::weak_ptr<BRAdDelegate> delegate;
    int loadCount = 0;
    // Runs inside loadAd: a sibling that answers at once.
    std::function<void()> onLoadAd;

protected:
    explicit FakeSiblingAd(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void note(const std::string& line) { journal_->push_back(line); }
    virtual void willLoad() {}

private:
    using Event = std::function<void(BRAdProtocol*)> BRAdDelegate::*;
    static Event simpleEvent(const std::string& name) {
        static const std::map<std::string, Event> events{
            {"adDidReceiveAd", &BRAdDelegate::adDidReceiveAd},
            {"adWasClicked", &BRAdDelegate::adWasClicked},
            {"adWillClose", &BRAdDelegate::adWillClose},
            {"adDidClose", &BRAdDelegate::adDidClose},
            {"adWillPresent", &BRAdDelegate::adWillPresent},
            {"adDidPresent", &BRAdDelegate::adDidPresent},
            {"adWillLeaveApplication", &BRAdDelegate::adWillLeaveApplication},
        };
        const auto found = events.find(name);
        return found == events.end() ? nullptr : found->second;
    }

    std::shared_ptr<Journal> journal_;
};

// The sibling's banner view as a host would register it.
class FakeBannerAdView : public FakeSiblingAd<BRBannerAdView> {
public:
    static std::shared_ptr<FakeBannerAdView> create(std::shared_ptr<Journal> journal) {
        return std::shared_ptr<FakeBannerAdView>(new FakeBannerAdView(std::move(journal)));
    }

    void setFrame(const platform::Rect& frame) override {
        note("setFrame");
        BRBannerAdView::setFrame(frame);
    }
    void setRootViewController(std::shared_ptr<platform::ViewController> value) override {
        note("setRootViewController"); rootViewController = value;
    }
    void setAdSize(platform::Size value) override { note("setAdSize"); adSize = value; }
    void setDelegate(std::weak_ptr<BRBannerAdViewDelegate> value) override { note("setDelegate"); delegate = value; }
    void setAutoRefreshInterval(double seconds) override {
        note("setAutoRefreshInterval"); autoRefreshInterval = seconds;
    }

    // Held weakly: the banner view sits below the root controller's view.
    std::weak_ptr<platform::ViewController> rootViewController;
    std::optional<platform::Size> adSize;
    std::optional<double> autoRefreshInterval;
    // Where the banner view stood when its load started.
    std::weak_ptr<platform::View> superviewAtLoad;

private:
    explicit FakeBannerAdView(std::shared_ptr<Journal> journal) : FakeSiblingAd(std::move(journal)) {}
    void willLoad() override { superviewAtLoad = superview(); }
};

// The sibling's interstitial as a host would register it.
class FakeInterstitialAd : public FakeSiblingAd<BRInterstitialAd> {
public:
    explicit FakeInterstitialAd(std::shared_ptr<Journal> journal) : FakeSiblingAd(std::move(journal)) {}

    void setDelegate(std::weak_ptr<BRInterstitialAdDelegate> value) override { note("setDelegate"); delegate = value; }
    void displayAdFromViewController(std::shared_ptr<platform::ViewController> viewController) override {
        note("displayAdFromViewController");
        displayedFrom.push_back(std::move(viewController));
    }

    std::vector<std::shared_ptr<platform::ViewController>> displayedFrom;
};

}  // namespace brontalzel::test
