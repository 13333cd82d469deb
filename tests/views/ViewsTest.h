#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/DeliveryTest.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UserInterfaceReset.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "views/FakeAdManagerSeam.h"
#include "views/XAdView.h"
#include "views/XAdViewDelegate.h"

namespace brontalzel::test {

// The host's delegate, writing down what it heard.
class RecordingHost {
public:
    RecordingHost() : protocol_(std::make_shared<XAdViewDelegate>()) {
        protocol_->xAdViewDidFailWithError = [this](XAdView*, std::optional<platform::Error> error) {
            events.push_back("fail");
            failures.push_back(std::move(error));
        };
        protocol_->xAdViewWillCloseInAppBrowser = [this](XAdView*) { events.push_back("willCloseInAppBrowser"); };
        protocol_->xAdViewDidDismissOnMemoryWarning = [this](XAdView*) { events.push_back("dismissOnMemoryWarning"); };
        protocol_->xAdDidExpand = [this](XAdView*) { note("didExpand"); };
        protocol_->xAdDidCollapse = [this](XAdView*) { note("didCollapse"); };
        protocol_->xAdViewWillLeaveApplication = [this](XAdView*) { note("willLeaveApplication"); };
        protocol_->xAdViewWillOpenInInAppBrowser = [this](XAdView*) { note("willOpenInInAppBrowser"); };
    }
    // Runs inside each of the four reports above, after it is written down.
    std::function<void()> onReport;
    std::weak_ptr<XAdViewDelegate> protocol() const { return protocol_; }

    std::vector<std::string> events;
    std::vector<std::optional<platform::Error>> failures;

private:
    void note(const char* event) {
        events.push_back(event);
        if (onReport) onReport();
    }
    std::shared_ptr<XAdViewDelegate> protocol_;
};

// A controller that writes down when it is about to appear or disappear, and
// whether animated.
class RecordingController : public platform::ViewController {
public:
    static std::shared_ptr<RecordingController> create(std::string name, std::shared_ptr<std::vector<std::string>> log) {
        return std::shared_ptr<RecordingController>(new RecordingController(std::move(name), std::move(log)));
    }
    void viewWillAppear(bool animated) override { note("appears", animated); }
    void viewWillDisappear(bool animated) override { note("disappears", animated); }

private:
    RecordingController(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name_(std::move(name)), log_(std::move(log)) {}
    void note(const char* what, bool animated) {
        log_->push_back(name_ + " " + what + (animated ? " animated" : " at once"));
    }
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

// A 320 by 50 banner on screen: in the root view of the key window, with the
// fake manager seam and a recording host. The UI platform starts afresh.
class ViewsTest : public DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        platform::resetUserInterfaceForTests();
        window = platform::Window::create();
        root = RecordingController::create("root", log);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        seam = std::make_shared<FakeAdManagerSeam>();
        adView = makeAdView();
        root->view()->addSubview(adView);
    }
    void TearDown() override {
        adView.reset();
        root.reset();
        window.reset();
        platform::RunLoop::main().drain();
        platform::resetUserInterfaceForTests();
        DeliveryTest::TearDown();
    }

    std::shared_ptr<XAdView> makeAdView() {
        auto view = XAdView::create(platform::Rect(0, 0, 320, 50));
        XAdManagerSeam::setFor(view, seam);
        view->setDelegate(host.protocol());
        return view;
    }

    // A fresh banner in the place of the old one, which is torn down.
    void replaceAdView() {
        adView->removeFromSuperview();
        adView = makeAdView();
        root->view()->addSubview(adView);
    }

    void load() { adView->loadWithDomainName("ads.example", "home", "top"); }

    // The refresh timer exists and runs.
    bool timerRuns() const { return adView->adRefreshTimer() && adView->adRefreshTimer()->isValid(); }

    // What the recording controllers heard, in order.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    RecordingHost host;
    std::shared_ptr<FakeAdManagerSeam> seam;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<XAdView> adView;
};

}  // namespace brontalzel::test
