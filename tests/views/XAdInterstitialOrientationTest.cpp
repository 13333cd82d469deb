/*
 * Checks how the interstitial controller answers rotation questions, and what it posts or sends to
 * the page when it appears or the device turns. Rules enter through the ad view's pDelegate(),
 * while turns come from the application, either by setting the status bar directly or by
 * deviceDidRotate, which the controller may refuse. Results are read from the controller's
 * answers, from two notification recorders, from the scripts the web view evaluated and from the
 * root controller's log. A recorder hears only what is posted after it starts, so it is started
 * before the step under test and after any restart().
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDOrientationProperties.h"
#include "views/XAdInterstitialTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;
using Orientations = std::vector<int64_t>;
using platform::Application;
using platform::RunLoop;

// These four run upwards without a gap in the order given here, which agreedOrientations() relies
// on to walk through them.
constexpr int kPortrait = platform::kInterfaceOrientationPortrait;
constexpr int kUpsideDown = platform::kInterfaceOrientationPortraitUpsideDown;
constexpr int kLandscapeRight = platform::kInterfaceOrientationLandscapeRight;
constexpr int kLandscapeLeft = platform::kInterfaceOrientationLandscapeLeft;

class XAdInterstitialOrientationTest : public test::XAdInterstitialTest {
protected:
    void TearDown() override {
        // The observer's callback captures this fixture and the notification centre is shared, so
        // the registration must end before the fixture does. restart() comes through here as well.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        XAdInterstitialTest::TearDown();
    }

    // Only hands the rules over. Nothing turns until the controller is next asked, as when the
    // device rotates.
    void setRules(bool allowOrientationChange, int forceOrientation) {
        XMRAIDOrientationProperties rules;
        rules.allowOrientationChange = allowOrientationChange;
        rules.forceOrientation = forceOrientation;
        hostingReports()->setOrientationPropertiesWith(rules);
    }

    // The orientations the controller agrees to turn to, asked one by one.
    std::vector<int> agreedOrientations() {
        std::vector<int> agreed;
        // Asks in ascending order, so expected lists must be written in that order too.
        for (int o = kPortrait; o <= kLandscapeLeft; ++o) {
            if (controller->shouldAutorotateToInterfaceOrientation(o)) agreed.push_back(o);
        }
        return agreed;
    }

    // The senders of each device-orientation notification from now on.
    void recordDeviceOrientationPosts() {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::kDeviceOrientationDidChangeNotification, nullptr,
            [this](const platform::Notification& notification) { deviceOrientationSenders.push_back(notification.sender); });
    }

    // Senders are kept as bare addresses for comparison only. restart() ends the recording but
    // does not empty this list.
    std::vector<const void*> deviceOrientationSenders;
};

// --- The ad's orientation rules ---

struct RulesCase {
    const char* name;
    bool allow;
    int force;
    // One bit for each orientation, at the position of its value: portrait alone is 2, the two
    // landscapes are 8 + 16 = 24, and all four are 2 + 4 + 8 + 16 = 30.
    unsigned mask;
    int preferred;
    bool autorotates;
    std::vector<int> agreed;
};

TEST_F(XAdInterstitialOrientationTest, TheAdsOrientationRulesAnswerEveryRotationQuestion) {
    // In the first row the portrait force has no effect, because a force counts only while
    // orientation changes are not allowed. A force of 7 is none of the known ones and must behave
    // like no force at all.
    const std::vector<int> all{kPortrait, kUpsideDown, kLandscapeRight, kLandscapeLeft};
    // The status bar stands in landscape right, so "the status bar's" shows.
    const RulesCase cases[] = {
        {"free", true, XMRAIDForceOrientationPortrait, 30u, kLandscapeRight, true, all},
        {"held portrait", false, XMRAIDForceOrientationPortrait, 2u, kPortrait, false, {kPortrait}},
        {"held landscape", false, XMRAIDForceOrientationLandscape, 24u, kLandscapeLeft, false,
         {kLandscapeRight, kLandscapeLeft}},
        {"held, no force", false, XMRAIDForceOrientationNone, 30u, kLandscapeRight, false, all},
        {"held, unknown force", false, 7, 30u, kLandscapeRight, false, all},
    };
    // With portrait here, the "free" and "held portrait" rows would prefer the same orientation
    // and could not be told apart.
    Application::sharedApplication().setStatusBarOrientation(kLandscapeRight);
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.name);
        setRules(c.allow, c.force);
        EXPECT_EQ(controller->supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(controller->preferredInterfaceOrientationForPresentation(), c.preferred);
        EXPECT_EQ(controller->shouldAutorotate(), c.autorotates);
        EXPECT_EQ(agreedOrientations(), c.agreed);
    }
}

TEST_F(XAdInterstitialOrientationTest, WithoutRulesAfterReleaseEverythingIsAllowedButNothingTurnsByItself) {
    // The strictest rules are set first, so that the full mask afterwards can only come from the
    // release.
    setRules(false, XMRAIDForceOrientationPortrait);
    controller->releaseMemory();
    Application::sharedApplication().setStatusBarOrientation(kUpsideDown);
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 30u);
    EXPECT_EQ(controller->preferredInterfaceOrientationForPresentation(), kUpsideDown);
    // This is where the state after release differs from the "free" rules, which have the same
    // mask but do autorotate.
    EXPECT_FALSE(controller->shouldAutorotate());
    EXPECT_EQ(agreedOrientations(), (std::vector<int>{kPortrait, kUpsideDown, kLandscapeRight, kLandscapeLeft}));
}

TEST_F(XAdInterstitialOrientationTest, NewRulesApplyTheNextTimeTheDeviceTurns) {
    present();
    setRules(false, XMRAIDForceOrientationPortrait);
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), kPortrait);
    // The device turns but the rules refuse it, so the status bar stays in portrait.
    Application::sharedApplication().deviceDidRotate(kLandscapeRight);
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), kPortrait);

    setRules(true, XMRAIDForceOrientationNone);
    // The same turn is reported again; only the rules have changed, so they must be read anew at
    // each rotation.
    Application::sharedApplication().deviceDidRotate(kLandscapeRight);
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), kLandscapeRight);
}

// --- Video interstitial ---

TEST_F(XAdInterstitialOrientationTest, AVideoAgreesToEveryQuestionFitsTheAdViewAndPostsTheCurrentOrientation) {
    // Portrait-only rules would refuse both questions below, so a yes shows that a video ad
    // overrides them.
    setRules(false, XMRAIDForceOrientationPortrait);
    interstitialView()->setMobileAdSubTypes(XMobileAdSubTypeVideoInterstitial);
    recordOrientationPosts();

    // A deliberately wrong frame: if it matches the bounds afterwards, the question itself did the
    // resizing. It is spoiled again before the second question for the same reason.
    interstitialView()->setFrame(platform::Rect(0, 0, 10, 10));
    EXPECT_TRUE(controller->shouldAutorotate());
    EXPECT_EQ(interstitialView()->frame(), controller->view()->bounds());
    EXPECT_EQ(orientationPosts, Orientations{kPortrait});

    interstitialView()->setFrame(platform::Rect(0, 0, 10, 10));
    // Asked about landscape, it still tells of the orientation it has.
    EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(kLandscapeLeft));
    EXPECT_EQ(interstitialView()->frame(), controller->view()->bounds());
    // One post for each question, and both carry portrait although the second asked about
    // landscape left.
    EXPECT_EQ(orientationPosts, (Orientations{kPortrait, kPortrait}));
}

// --- Appearance ---

struct AppearanceCase {
    int statusBar;
    // Empty means that no post may arrive, which holds for upside down as well as for upright
    // portrait.
    Orientations posts;
};

TEST_F(XAdInterstitialOrientationTest, AppearingInLandscapePostsTheOrientationOnceAndInPortraitNothing) {
    const AppearanceCase cases[] = {
        {kPortrait, {}},
        {kUpsideDown, {}},
        {kLandscapeRight, {kLandscapeRight}},
        {kLandscapeLeft, {kLandscapeLeft}},
    };
    for (const AppearanceCase& c : cases) {
        SCOPED_TRACE(c.statusBar);
        restart();
        Application::sharedApplication().setStatusBarOrientation(c.statusBar);
        // Has to follow restart(), which removes the observer, and come before present(), which
        // causes the post.
        recordOrientationPosts();
        present();
        EXPECT_EQ(orientationPosts, c.posts);
    }
}

TEST_F(XAdInterstitialOrientationTest, AppearingTurnedSinceTheLastDisappearanceMakesTheAdViewLayItselfOutAgain) {
    recordDeviceOrientationPosts();
    interstitialView()->setFrame(platform::Rect(0, 0, 10, 10));
    present();
    // On the first appearance there is no earlier disappearance to compare with, so no
    // device-orientation notification goes out, yet the ad view is still fitted.
    EXPECT_TRUE(deviceOrientationSenders.empty());
    EXPECT_EQ(interstitialView()->frame(), controller->view()->bounds());

    controller->dismissViewControllerAnimated(false, nullptr);
    RunLoop::main().drain();
    // The orientation noted on leaving is what the next appearance is compared with: portrait
    // then, landscape left on return, hence one post.
    EXPECT_EQ(controller->orientationWhileLeaving(), kPortrait);
    Application::sharedApplication().setStatusBarOrientation(kLandscapeLeft);
    present();
    // The controller sends this notification itself, so it must be the sender.
    EXPECT_EQ(deviceOrientationSenders, std::vector<const void*>{controller.get()});
}

// --- After a rotation ---

struct RotationCase {
    int to;
    int degrees;
};

// Must match the sent script character for character, since ran() compares whole strings. For -90
// the getter reads "return -90;".
std::string pageOrientationScript(int degrees) {
    return "window.__defineGetter__('orientation',function(){return " + std::to_string(degrees) +
           ";});(function(){var event = document.createEvent('Events'); event.initEvent('orientationchange',true, "
           "false); window.dispatchEvent(event);})();";
}

bool ran(const platform::WebView& webView, const std::string& script) {
    for (const auto& evaluated : webView.evaluatedScripts()) {
        if (evaluated == script) return true;
    }
    return false;
}

// Looks for a fragment only, so that a script with any number of degrees counts; an exact match
// could miss one.
bool ranAnyOrientationScript(const platform::WebView& webView) {
    for (const auto& evaluated : webView.evaluatedScripts()) {
        if (evaluated.find("__defineGetter__('orientation'") != std::string::npos) return true;
    }
    return false;
}

TEST_F(XAdInterstitialOrientationTest, BeforeSystemFiveThePageHearsItsNewOrientationInDegreesAfterEachRotation) {
    // Each entry differs from the one before, and the first from the portrait start, so each step
    // is a real turn.
    const RotationCase turns[] = {
        {kLandscapeRight, 90},
        {kLandscapeLeft, -90},
        {kUpsideDown, 180},
        {kPortrait, 0},
    };
    platform::Device::currentDevice().setSystemVersion("4.3");
    const auto webView = platform::WebView::create();
    interstitialView()->setWebViewInstance(webView);
    present();
    for (const RotationCase& turn : turns) {
        SCOPED_TRACE(turn.to);
        // Otherwise a script left from an earlier turn could satisfy the check.
        webView->clearEvaluatedScripts();
        Application::sharedApplication().deviceDidRotate(turn.to);
        // Stops here if the turn was refused, as the missing script would then mislead.
        ASSERT_EQ(Application::sharedApplication().statusBarOrientation(), turn.to);
        EXPECT_TRUE(ran(*webView, pageOrientationScript(turn.degrees)));
    }
}

TEST_F(XAdInterstitialOrientationTest, FromSystemFiveOnNoOrientationScriptIsSent) {
    const auto webView = platform::WebView::create();
    interstitialView()->setWebViewInstance(webView);
    present();
    for (const char* version : {"5.0", "7.1"}) {
        SCOPED_TRACE(version);
        platform::Device::currentDevice().setSystemVersion(version);
        webView->clearEvaluatedScripts();
        // Picks whichever orientation is not current: 5.0 turns from portrait to landscape left,
        // 7.1 turns back. Without a real turn, the absence of a script would prove nothing.
        const int turned = Application::sharedApplication().statusBarOrientation() == kPortrait ? kLandscapeLeft
                                                                                                 : kPortrait;
        Application::sharedApplication().deviceDidRotate(turned);
        ASSERT_EQ(Application::sharedApplication().statusBarOrientation(), turned);
        EXPECT_FALSE(ranAnyOrientationScript(*webView));
    }
}

TEST_F(XAdInterstitialOrientationTest, ARotationWithoutAnAdViewOrWebViewSendsNothingAndDoesNotFail) {
    // A version below 5 is needed, because from 5.0 on no script would be sent in any case.
    platform::Device::currentDevice().setSystemVersion("4.3");
    present();
    Application::sharedApplication().deviceDidRotate(kLandscapeRight);
    // The first turn had an ad view without a web view; after the release the second turn has even
    // less to work with.
    controller->releaseMemory();
    Application::sharedApplication().deviceDidRotate(kPortrait);
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), kPortrait);
}

// --- Forced turn ---

TEST_F(XAdInterstitialOrientationTest, AForcedTurnLeavesAndComesBackAtOnceFromTheSamePresenter) {
    present();
    // Drops what the root heard during the first presentation, so only the forced turn is
    // compared.
    log->clear();
    controller->forceRotateToInterfaceOrientation();
    RunLoop::main().drain();
    EXPECT_TRUE(presented());
    // The root appears when the controller leaves and disappears when it is presented again. That
    // order, with neither step animated, shows a full round trip.
    EXPECT_EQ(*log, (Strings{"root appears at once", "root disappears at once"}));
}

}  // namespace
}  // namespace brontalzel
