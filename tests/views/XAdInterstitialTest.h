/*
 * Gives interstitial tests a controller wired to a fake manager seam and to a host that records
 * what it is told. A test speaks as the ad view by calling the ad view's own delegates, the
 * controller reacts, and the host turns each callback into a line of text to compare. The fixture
 * can be restarted within one test, so SetUp clears the recorded host and orientation state that
 * would otherwise carry over. Presentations and dismissals need the main run loop drained before
 * their results are read.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "views/ViewsTest.h"
#include "views/XAdInterstitialViewController.h"
#include "views/XAdInterstitialViewControllerDelegate.h"
#include "views/XAdView.h"
#include "views/XAdViewDelegate.h"
#include "views/XAdViewOnlyForSubClassEyesDelegate.h"

namespace brontalzel::test {

// The interstitial's host: implements every callback unless dropped, and
// writes down what it heard as "callback" or "callback(argument)".
class RecordingInterstitialHost {
public:
    using Protocol = XAdInterstitialViewControllerDelegate;
    using Controller = XAdInterstitialViewController;

    // The protocol object is made once and kept for the host's whole life; reset() only refills
    // its callbacks.
    RecordingInterstitialHost() : protocol_(std::make_shared<Protocol>()) { reset(); }

    // Every callback implemented again, nothing heard, both answers yes.
    void reset() {
        events.clear();
        dismissedWhilePresented.clear();
        strangers = 0;
        displayAnswer = true;
        clickToActionAnswer = true;
        onLoad = nullptr;
        // The callbacks are replaced in place, so weak pointers already handed out by protocol()
        // stay good. The expected controller is left as it was.
        Protocol& p = *protocol_;
        p.xAdInterstitialDidDismissOnMemoryWarning = [this](Controller* c) { note(c, "didDismissOnMemoryWarning"); };
        // Adds one entry to dismissedWhilePresented for each "dismissed" event, so the two can be
        // matched by position. A null controller is noted as false.
        p.xAdInterstitialDismissed = [this](Controller* c) {
            note(c, "dismissed");
            // Whether the dismissal had finished when the host heard of it.
            dismissedWhilePresented.push_back(c && c->presentingViewController() != nullptr);
        };
        p.xAdInterstitialDidFailWithError = [this](Controller* c, std::optional<platform::Error> error) {
            // An error with code 3 reads "didFail(3)", and a missing one "didFail(nil)".
            note(c, "didFail(" + (error ? std::to_string(error->code) : std::string("nil")) + ")");
        };
        p.xAdInterstitialDidLoad = [this](Controller* c) {
            note(c, c ? "didLoad(controller)" : "didLoad(nil)");
            // Runs after the event is written down, so whatever the hook sets off is recorded
            // behind "didLoad".
            if (onLoad) onLoad(c);
        };
        p.xAdInterstitialDidClick = [this](Controller* c) { note(c, "didClick"); };
        p.xAdInterstitialDidExitFullScreen = [this](Controller* c) { note(c, "didExitFullScreen"); };
        p.xAdInterstitialDidEnterFullScreen = [this](Controller* c) { note(c, "didEnterFullScreen"); };
        p.xAdInterstitialDidSkipVideo = [this](Controller* c, double s) { note(c, "didSkipVideo(" + number(s) + ")"); };
        p.xAdInterstitialDidFinishQuartile = [this](Controller* c, int q) {
            note(c, "didFinishQuartile(" + std::to_string(q) + ")");
        };
        p.xAdInterstitialDidPauseVideo = [this](Controller* c, double s) {
            note(c, "didPauseVideo(" + number(s) + ")");
        };
        p.xAdInterstitialDidResume = [this](Controller* c, double s) { note(c, "didResume(" + number(s) + ")"); };
        p.xAdInterstitialDidRewind = [this](Controller* c) { note(c, "didRewind"); };
        p.xAdInterstitialViewControllerShouldDisplayAdOnWebViewFinishRender = [this](Controller* c,
                                                                                   Protocol::WebViewPtr webView) {
            note(c, webView ? "shouldDisplay(webView)" : "shouldDisplay(nil)");
            return displayAnswer;
        };
        p.xAdInterstitialWillCloseInAppBrowser = [this](Controller* c) { note(c, "willCloseInAppBrowser"); };
        p.xAdInterstitialWillOpenInInAppBrowser = [this](Controller* c) { note(c, "willOpenInInAppBrowser"); };
        p.xAdInterstitialWillLeaveApplication = [this](Controller* c) { note(c, "willLeaveApplication"); };
        p.xAdInterstitialViewControllerShouldHandleClickToActionParameters =
            [this](Controller* c, unsigned type, const XClickToActionParameters& parameters) {
                std::string text = "shouldHandleClickToAction(" + std::to_string(type);
                // Parameters follow in the container's own order. With none, type 1 reads
                // "shouldHandleClickToAction(1)".
                for (const auto& [key, value] : parameters) text += "," + key + "=" + value.description();
                note(c, text + ")");
                return clickToActionAnswer;
            };
        p.xAdInterstitialViewControllerShouldHandleCustomURL = [this](Controller* c, platform::Url url) {
            note(c, "shouldHandleCustomURL(" + url.absoluteString() + ")");
        };
        p.xAdInterstitialViewControllerHandleInstreamHTMLAdRequest = [this](Controller* c, std::string html) {
            note(c, "handleInstreamHTML(" + html + ")");
        };
    }

    // Weak, so this host must outlive any use of its callbacks, which also capture it by address.
    std::weak_ptr<Protocol> protocol() const { return protocol_; }
    // The host does not implement `operation`.
    template <class Operation>
    void drop(Operation Protocol::*operation) {
        (*protocol_).*operation = nullptr;
    }
    // Empties the same object instead of making a new one, so a controller that holds the weak
    // pointer sees a host with no callbacks. reset() brings them all back.
    void dropAll() { *protocol_ = Protocol(); }

    std::vector<std::string> events;
    std::vector<bool> dismissedWhilePresented;
    // The callbacks' first argument was some other controller.
    int strangers = 0;
    // Not owned, and used only for comparing addresses. SetUp points it at each new controller.
    Controller* expected = nullptr;
    bool displayAnswer = true;
    bool clickToActionAnswer = true;
    std::function<void(Controller*)> onLoad;

private:
    void note(Controller* controller, const std::string& text) {
        // A null controller is not counted as a stranger; callbacks where null matters put it in
        // their text.
        if (controller && controller != expected) ++strangers;
        events.push_back(text);
    }
    static std::string number(double value) {
        char text[32];
        // Drops trailing zeros, so 3.0 reads "3" and 12.5 reads "12.5". At most six significant
        // digits are kept.
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    std::shared_ptr<Protocol> protocol_;
};

// A fresh interstitial controller whose view is set up, its ad view loading
// through the fake manager seam, and its host recording. The key window's
// root controller presents it on request.
class XAdInterstitialTest : public ViewsTest {
protected:
    using Controller = XAdInterstitialViewController;

    void SetUp() override {
        ViewsTest::SetUp();
        // restart() runs SetUp again on the same fixture object, so events, answers and dropped
        // callbacks from the last case must be undone by hand.
        interstitialHost.reset();
        orientationPosts.clear();
        controller = Controller::create();
        interstitialHost.expected = controller.get();
        controller->setDelegate(interstitialHost.protocol());
        // The result is not used: asking for the view gets it set up before the ad view is fetched
        // and given the seam.
        controller->view();
        XAdManagerSeam::setFor(controller->xadView(), seam);
    }
    void TearDown() override {
        // Must happen while the fixture is alive, since the callback writes into it. Zero means
        // that nothing was registered.
        if (orientationObserver) platform::NotificationCenter::defaultCenter().removeToken(orientationObserver);
        orientationObserver = 0;
        // Released before the base class drains the run loop and resets the user interface.
        controller.reset();
        ViewsTest::TearDown();
    }

    // A fresh platform, host and controller, for one case of a table.
    void restart() {
        // Both calls are virtual, so a derived fixture's own TearDown and SetUp take part.
        TearDown();
        SetUp();
    }

    const std::shared_ptr<XAdView>& interstitialView() const { return controller->xadView(); }
    // What the ad view's reports reach: the ad view's own delegates.
    std::shared_ptr<XAdViewDelegate> adViewReports() const { return interstitialView()->delegate(); }
    // The second of the ad view's two delegates, which takes the rich-media expand and orientation
    // properties.
    std::shared_ptr<XAdViewOnlyForSubClassEyesDelegate> hostingReports() const {
        return interstitialView()->pDelegate();
    }

    void present() {
        root->presentViewController(controller, false, nullptr);
        // Finishes the presentation, so that callers can check its effects at once.
        platform::RunLoop::main().drain();
    }
    // Also false if something other than the root presents the controller.
    bool presented() const { return controller->presentingViewController() == root; }

    // The ad view says it loaded an ad of `subType`.
    void reportLoad(XMobileAdSubType subType, bool mediated = false) {
        // The kind and the mediation flag go on the ad view first, because the load report carries
        // only the view itself.
        interstitialView()->setMobileAdSubTypes(subType);
        interstitialView()->setIsMediationAdServed(mediated);
        adViewReports()->xAdViewDidLoad(interstitialView().get());
    }
    // A rich-media ad of `subType` finished rendering in `webView`.
    bool reportRender(XMobileAdSubType subType, const std::shared_ptr<platform::WebView>& webView) {
        interstitialView()->setMobileAdSubTypes(subType);
        // The result is the delegate's answer on whether the ad may be shown; most callers want
        // only the side effects.
        return adViewReports()->xAdViewShouldDisplayAdOnWebViewFinishRender(interstitialView().get(), webView);
    }

    // The buttons placed directly on the controller's view, bottom to top.
    std::vector<std::shared_ptr<platform::Button>> closeButtons() const {
        std::vector<std::shared_ptr<platform::Button>> buttons;
        // Looks at direct children only, so buttons nested deeper are not counted. back() is the
        // topmost one.
        for (const auto& subview : controller->view()->subviews()) {
            if (auto button = std::dynamic_pointer_cast<platform::Button>(subview)) buttons.push_back(button);
        }
        return buttons;
    }

    // Each "XAdInterstitialOrientationDidChange" from now on, by the
    // orientation it carried (-1 without one).
    void recordOrientationPosts();

    RecordingInterstitialHost interstitialHost;
    std::shared_ptr<Controller> controller;
    std::vector<int64_t> orientationPosts;
    // Holds one registration, so recordOrientationPosts() is to be called at most once between
    // SetUp and TearDown; a second call would overwrite the first token.
    platform::ObserverToken orientationObserver = 0;
};

inline void XAdInterstitialTest::recordOrientationPosts() {
    orientationObserver = platform::NotificationCenter::defaultCenter().addObserver(
        this, "XAdInterstitialOrientationDidChange", nullptr, [this](const platform::Notification& notification) {
            // A post without the orientation still adds an entry, so that the number of posts
            // stays right.
            orientationPosts.push_back(notification.userInfo.integer("UIInterfaceOrientation").value_or(-1));
        });
}

}  // namespace brontalzel::test
