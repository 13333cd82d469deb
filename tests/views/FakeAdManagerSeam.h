#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdError.h"
#include "delivery/XAdManager.h"
#include "delivery/XAdManagerDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "views/XAdManagerSeam.h"

namespace brontalzel::test {

// Makes real ad managers but sends nothing: every load is written down and
// answered as `answer` says, through the manager's delegate as a real
// manager would.
class FakeAdManagerSeam : public XAdManagerSeam {
public:
    enum class Answer {
        nothing,    // the load stays open
        failNow,    // fails before the load returns (offline)
        failLater,  // fails on the next loop turn (a server error)
        showAd,     // hands an HTML banner to the view, as the renderer does
    };

    struct Load {
        XAdManager* manager = nullptr;
        std::string domainName, pageName, adPosition, keywords, queryString;
    };

    // A runaway loop of loads ends here as a test failure, not a stack overflow.
    static constexpr size_t kLoadLimit = 50;

    std::shared_ptr<XAdManager> makeAdManager(std::weak_ptr<XAdManagerAdView> adView,
                                              std::weak_ptr<XAdManagerDelegate> delegate) override {
        auto manager = XAdManagerSeam::makeAdManager(std::move(adView), std::move(delegate));
        managers.push_back(manager);
        return manager;
    }

    void loadAd(XAdManager& manager, const std::string& domainName, const std::string& pageName,
                const std::string& adPosition, const std::string& keywords,
                const std::string& queryString) override {
        loads.push_back({&manager, domainName, pageName, adPosition, keywords, queryString});
        if (loads.size() > kLoadLimit) {
            ADD_FAILURE() << "more than " << kLoadLimit << " loads: the loads do not end";
            return;
        }
        switch (answer) {
            case Answer::nothing:
                break;
            case Answer::failNow:
                fail(manager);
                break;
            case Answer::failLater:
                platform::RunLoop::main().post([weak = manager.weak_from_this(), this] {
                    if (auto kept = weak.lock()) fail(*kept);
                });
                break;
            case Answer::showAd:
                showAd(manager);
                break;
        }
    }

    size_t loadCount() const { return loads.size(); }

    Answer answer = Answer::nothing;
    platform::Error error = makeXAdError(XAdErrorMessage::NetworkNotAvailable);
    std::vector<Load> loads;
    std::vector<std::weak_ptr<XAdManager>> managers;

private:
    void fail(XAdManager& manager) {
        if (auto delegate = manager.delegate(); delegate && delegate->adManagerDidFailWithError) {
            delegate->adManagerDidFailWithError(error);
        }
    }

    // What the ad manager does for an HTML banner: the kind, the
    // registrations, then the refresh decision.
    static void showAd(XAdManager& manager) {
        if (auto view = manager.adView()) {
            if (view->mobileAdSubTypes() == XMobileAdSubTypeNone) {
                view->setMobileAdSubTypes(XMobileAdSubTypeRichMediaBanner);
            }
            view->setOrientationNotification();
            view->setEnterForegroundNotification();
        }
        if (auto delegate = manager.delegate(); delegate && delegate->refreshAd) delegate->refreshAd();
    }
};

}  // namespace brontalzel::test
