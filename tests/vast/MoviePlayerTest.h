/*
 * Provides the shared setting for tests of the movie wrapper: a delegate that writes down what it
 * is told, and a fixture that builds the wrapper, the host's player and the slot on a virtual
 * clock. A test fills in the slot, calls startAd, or makeWrapper and setUp separately, then
 * advances the loop. The wrapper reports through the delegate's callbacks, which become plain
 * strings that a test can compare in order. Platform state is shared by the whole process, so it
 * is reset before and after a test.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "vast/VastTest.h"
#include "vast/XMPMoviePlayer.h"
#include "vast/XMoviePlayerDelegate.h"

namespace brontalzel::test {

// A fake video view: records every call of the wrapper as "name" or
// "name:argument" (numbers in their shortest form). The two optional
// operations can be left out; `afterCall` runs after each recorded call.
class MoviePlayerDelegateRecorder {
public:
    // The callbacks capture this, so the recorder has to stay at one address and outlive any call
    // through the protocol. With false, the two optional callbacks are left unset, as with a host
    // that does not implement them.
    explicit MoviePlayerDelegateRecorder(bool implementsOptionalOperations = true)
        : protocol(std::make_shared<XMoviePlayerDelegate>()) {
        auto& p = *protocol;
        p.playerDidPlayVideo = [this](XMPMoviePlayer* player) { record("playerDidPlayVideo", player); };
        p.playerDidPauseVideo = [this](XMPMoviePlayer* player, double time) {
            record("playerDidPauseVideo:" + number(time), player);
        };
        p.playerDidResume = [this](XMPMoviePlayer* player, double time) {
            record("playerDidResume:" + number(time), player);
        };
        p.playerDidSkipVideo = [this](XMPMoviePlayer* player, double time) {
            record("playerDidSkipVideo:" + number(time), player);
        };
        p.playerDidFinishQuartile = [this](XMPMoviePlayer* player, int32_t quartile) {
            record("playerDidFinishQuartile:" + number(quartile), player);
        };
        p.playerDidEnterFullScreen = [this](XMPMoviePlayer* player) { record("playerDidEnterFullScreen", player); };
        p.playerDidExitFullScreen = [this](XMPMoviePlayer* player) { record("playerDidExitFullScreen", player); };
        p.playerDidRewindWithVideo = [this](XMPMoviePlayer* player) { record("playerDidRewindWithVideo", player); };
        p.trackEventWithEventType = [this](int32_t code) { record("trackEventWithEventType:" + number(code)); };
        p.dismissVideo = [this] { record("dismissVideo"); };
        p.dismissVideoOnMemoryWarning = [this] { record("dismissVideoOnMemoryWarning"); };
        p.playerPrerollDidFinishWithPlayer = [this](XMPMoviePlayer* player,
                                                    std::shared_ptr<platform::MoviePlayerController> host) {
            // Stored before the call is recorded, so that afterCall already finds the player in
            // the list.
            hostPlayers.push_back(host);
            record("playerPrerollDidFinishWithPlayer", player);
        };
        p.playerDismissOnMemoryWarning = [this](XMPMoviePlayer* player) {
            record("playerDismissOnMemoryWarning", player);
        };
        p.displayCloseButton = [this] { record("displayCloseButton"); };
        p.displayCloseButtonText = [this](const std::string& text) { record("displayCloseButtonText:" + text); };
        // The error and the player are not kept; a test can see that the call came, but not with
        // what.
        p.playerDidFinishWithErrorWithPlayer = [this](XMPMoviePlayer* player, platform::Error,
                                                      std::shared_ptr<platform::MoviePlayerController>) {
            record("playerDidFinishWithErrorWithPlayer", player);
        };
        if (implementsOptionalOperations) {
            p.playerDidClickVideo = [this](XMPMoviePlayer* player) { record("playerDidClickVideo", player); };
            p.closeInAppBrowser = [this] { record("closeInAppBrowser"); };
        }
    }

    // The calls, leaving out the countdown texts (see countdownTexts()).
    std::vector<std::string> callsWithoutCountdown() const {
        // Countdown texts arrive twice a second and would bury the other calls in a comparison.
        std::vector<std::string> kept;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(kept),
                     [](const std::string& call) { return !platform::startsWith(call, kCountdownCall); });
        return kept;
    }
    // Gives the part after the prefix, in order. An emptied countdown is kept as "", so it still
    // counts as a text.
    std::vector<std::string> countdownTexts() const {
        std::vector<std::string> texts;
        for (const auto& call : calls) {
            if (platform::startsWith(call, kCountdownCall))
                texts.push_back(call.substr(std::string(kCountdownCall).size()));
        }
        return texts;
    }
    std::vector<int> trackedEvents() const {
        std::vector<int> events;
        const std::string prefix = "trackEventWithEventType:";
        for (const auto& call : calls) {
            if (platform::startsWith(call, prefix)) events.push_back(platform::intValue(call.substr(prefix.size())));
        }
        return events;
    }
    // Compares whole strings: counting "displayCloseButton" leaves out the
    // "displayCloseButtonText:" calls, and a call with an argument has to be given with it.
    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // The senders and afterCall are kept, so a hook set earlier goes on running.
    void clear() {
        calls.clear();
        hostPlayers.clear();
    }

    std::shared_ptr<XMoviePlayerDelegate> protocol;
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<platform::MoviePlayerController>> hostPlayers;
    // Every wrapper argument seen; a call about another wrapper is a fault.
    std::vector<const XMPMoviePlayer*> senders;
    std::function<void(const std::string& call)> afterCall;

private:
    // Has to match the text recorded by displayCloseButtonText, or the two filters above would
    // miss the countdown.
    static constexpr const char* kCountdownCall = "displayCloseButtonText:";

    // %g drops trailing zeros, so 7.0 becomes "7", and keeps six significant digits.
    static std::string number(double value) { return platform::formatC("%g", value); }

    void record(const std::string& call, const XMPMoviePlayer* player = nullptr) {
        calls.push_back(call);
        // Just the address is kept, since the wrapper may be gone by the time a test looks at it.
        if (player) senders.push_back(player);
        // Runs last, so the hook sees its own call in the list. It may also release the wrapper,
        // which is then still in the middle of reporting.
        if (afterCall) afterCall(call);
    }
};

// A wrapper set up as the video view does it, against a simulated player on
// the virtual clock, with the internet reachable. The ad's video lasts 30
// seconds unless a test registers it again; the host's content is unknown
// media, so the host player prepares only when a test finishes it.
class MoviePlayerTest : public VastTest {
protected:
    static constexpr const char* kAdVideo = "http://ads.example/ad.mp4";
    static constexpr const char* kHostVideo = "http://host.example/feature.mp4";
    static constexpr int kInterstitial = 4;
    // makeWrapper compares the mode with kInterstitial alone; any other value takes the path that
    // uses the host's player.
    static constexpr int kPreroll = 5;

    void SetUp() override {
        VastTest::SetUp();
        // Comes before registerMedia, because it empties the media catalogue and would drop the
        // ad's duration.
        resetPlatform();
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        platform::MoviePlayerController::registerMedia(kAdVideo, 30);
        slot = XAdSlotConfiguration::create();
        recorder = std::make_unique<MoviePlayerDelegateRecorder>();
        hostPlayer = platform::MoviePlayerController::create(platform::Url::parse(kHostVideo));
        // The expected button frames in the tests are worked out from this size.
        hostPlayer->view()->setFrame(platform::Rect(0, 0, 320, 180));
    }

    void TearDown() override {
        // The wrapper goes first, while the players and the recorder it reports to still exist.
        wrapper.reset();
        adPlayer.reset();
        hostPlayer.reset();
        recorder.reset();
        // Lets work still queued on the main loop run now, so that it does not spill into the next
        // test.
        loop().drain();
        // A test may have forced another status, which would otherwise outlast it.
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        resetPlatform();
        VastTest::TearDown();
    }

    static platform::RunLoop& loop() { return platform::RunLoop::main(); }

    // Configured in the video view's order, not yet set up.
    void makeWrapper(int mode, std::optional<std::string> skipOffset = std::nullopt) {
        wrapper = XMPMoviePlayer::create(platform::Rect(0, 64, 320, 240));
        wrapper->setSlotConfiguration(slot);
        wrapper->setCenter(platform::Point{160, 284});
        wrapper->setMobileAdSubTypes(mode);
        // The two modes differ in whose player is used and who shows the skip control: an
        // interstitial leaves it to the delegate, a preroll puts a label on the host player's
        // view.
        if (mode == kInterstitial) {
            wrapper->initForInterstitial();
            wrapper->setBShowSkipAdLabel(false);
        } else {
            wrapper->initWithMoviePlayerInstance(hostPlayer);
            wrapper->setBShowSkipAdLabel(true);
        }
        // Without a value the ad has no offset of its own, which leaves room for the slot's
        // settings to make one.
        wrapper->setSkipOffset(std::move(skipOffset));
        wrapper->setSlotConfiguration(slot);
        wrapper->setMovieURL(platform::Url::parse(kAdVideo));
        wrapper->setDelegate(recorder->protocol);
        // Taken after the init call, which settles what player the wrapper works with.
        adPlayer = wrapper->moviePlayerController();
    }

    // Set up and playing from 0, the first notifications heard.
    void startAd(int mode, std::optional<std::string> skipOffset = std::nullopt) {
        makeWrapper(mode, std::move(skipOffset));
        wrapper->setUp();
        // Hands out the notifications already queued without moving the clock, so the position is
        // still 0 when the test goes on.
        loop().drain();
        // A failed ASSERT leaves this helper but not the calling test, which carries on with the
        // failure recorded.
        ASSERT_EQ(platform::kMoviePlaybackStatePlaying, adPlayer->playbackState());
    }

    // The buttons on a player's view (the countdown label or skip button).
    static std::vector<std::shared_ptr<platform::Button>> buttonsOn(const platform::MoviePlayerController& player) {
        std::vector<std::shared_ptr<platform::Button>> buttons;
        // Keeps the order of the subviews and passes over those that are not buttons, so a button
        // added last is found at the back.
        for (const auto& view : player.view()->subviews()) {
            if (auto button = std::dynamic_pointer_cast<platform::Button>(view)) buttons.push_back(button);
        }
        return buttons;
    }

    std::shared_ptr<XAdSlotConfiguration> slot;
    std::unique_ptr<MoviePlayerDelegateRecorder> recorder;
    std::shared_ptr<platform::MoviePlayerController> hostPlayer;
    std::shared_ptr<platform::MoviePlayerController> adPlayer;
    // Null until makeWrapper runs. A test may reset it early, and resetting it again in TearDown
    // does no harm.
    std::shared_ptr<XMPMoviePlayer> wrapper;

private:
    // These objects are single instances for the whole process, so without the reset a duration or
    // an orientation set by one test would reach the next.
    static void resetPlatform() {
        platform::MoviePlayerController::resetMediaCatalogue();
        platform::Application::sharedApplication().reset();
        platform::Screen::mainScreen().reset();
        platform::Device::currentDevice().reset();
    }
};

}  // namespace brontalzel::test
