/*
 * Tests the path of a report from the player wrapper through the view's delegate to the view's
 * owner, here the recorder. The table calls the delegate directly and compares what the recorder
 * heard. Further tests cover an owner without operations, an owner taken away, and a view
 * destroyed while its delegate is still held. The last test lets the simulated player cause the
 * reports, draining the main loop between its events so that their order is fixed.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Error.h"
#include "vast/XVASTVideoViewTest.h"

namespace brontalzel::test {
namespace {

using Texts = std::vector<std::string>;
using HostPlayer = std::shared_ptr<platform::MoviePlayerController>;

struct RelayCase {
    const char* name;
    // The rows are generic lambdas, and this signature settles their types: the view's delegate,
    // the wrapper, which the test passes as null, and the fixture's host player.
    std::function<void(XMoviePlayerDelegate& wrapperSide, XMPMoviePlayer* wrapper, HostPlayer host)> report;
    // The complete log, so an empty list means that the owner must hear nothing.
    Texts expected;
};

class XVASTVideoViewRelayTest : public XVASTVideoViewTest, public ::testing::WithParamInterface<RelayCase> {};

// Comparing the whole log catches a report sent twice or a second one beside it, not just a
// missing one.
TEST_P(XVASTVideoViewRelayTest, EveryReportOfTheWrapperReachesTheOwnerOnce) {
    const RelayCase& row = GetParam();
    makeView(kPreroll);

    row.report(*view->moviePlayerDelegate(), nullptr, hostPlayer);

    EXPECT_EQ(row.expected, recorder->calls);
    // Only reports that carry a view or a player add to these lists, so for the other rows the
    // loops have nothing to go through.
    for (const auto* sender : recorder->senders) EXPECT_EQ(view.get(), sender);
    for (const auto& player : recorder->players) EXPECT_EQ(hostPlayer, player);
}

// Numbers are logged in their shortest form: a time of 3 is expected as 3 and one of 2.5 as 2.5.
INSTANTIATE_TEST_SUITE_P(
    Reports, XVASTVideoViewRelayTest,
    ::testing::Values(
        RelayCase{"Play", [](auto& d, auto* w, auto) { d.playerDidPlayVideo(w); }, {"vastVideoAdDidLoad"}},
        RelayCase{"Pause", [](auto& d, auto* w, auto) { d.playerDidPauseVideo(w, 2.5); },
                  {"vastVideoViewDidPauseVideo:2.5"}},
        RelayCase{"Resume", [](auto& d, auto* w, auto) { d.playerDidResume(w, 3); }, {"vastVideoViewDidResume:3"}},
        RelayCase{"Skip", [](auto& d, auto* w, auto) { d.playerDidSkipVideo(w, 4.5); },
                  {"vastVideoViewDidSkipVideo:4.5"}},
        RelayCase{"Quartile", [](auto& d, auto* w, auto) { d.playerDidFinishQuartile(w, 2); },
                  {"vastVideoViewDidFinishQuartile:2"}},
        RelayCase{"EnterFullScreen", [](auto& d, auto* w, auto) { d.playerDidEnterFullScreen(w); },
                  {"VASTVideoViewDidEnterFullScreen"}},
        RelayCase{"ExitFullScreen", [](auto& d, auto* w, auto) { d.playerDidExitFullScreen(w); },
                  {"VASTVideoViewDidExitFullScreen"}},
        RelayCase{"Rewind", [](auto& d, auto* w, auto) { d.playerDidRewindWithVideo(w); }, {"vastVideoViewDidRewind"}},
        RelayCase{"Dismiss", [](auto& d, auto*, auto) { d.dismissVideo(); }, {"dismissVastViewController"}},
        RelayCase{"DismissOnMemoryWarning", [](auto& d, auto*, auto) { d.dismissVideoOnMemoryWarning(); },
                  {"dismissVastViewControllerOnMemoryWarning"}},
        RelayCase{"PrerollFinished", [](auto& d, auto* w, auto host) { d.playerPrerollDidFinishWithPlayer(w, host); },
                  {"prerollDidFinishWithPlayer"}},
        RelayCase{"PrerollMemoryWarning", [](auto& d, auto* w, auto) { d.playerDismissOnMemoryWarning(w); },
                  {"vastVideoViewDismissOnMemoryWarning"}},
        RelayCase{"Failure",
                  [](auto& d, auto* w, auto host) {
                      // Only the code, -11800, enters the log; the domain and the text are not
                      // compared here.
                      d.playerDidFinishWithErrorWithPlayer(w, platform::Error::make("MPErrorDomain", -11800, "x"), host);
                  },
                  {"playerDidFinishWithErrorWithPlayer:-11800"}},
        // Fired, not relayed; the view has no tracking list yet.
        RelayCase{"TrackEvent", [](auto& d, auto*, auto) { d.trackEventWithEventType(5); }, {}},
        // The wrapper sends this one first in every preroll dismissal; no
        // browser was ever made, so nothing follows.
        RelayCase{"CloseInAppBrowserWithoutBrowser", [](auto& d, auto*, auto) { d.closeInAppBrowser(); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XVASTVideoViewTest, AnOwnerWithoutOperationsOrGoneHearsNothing) {
    // Replaced before makeView, which hands the recorder's protocol to the view; a later swap
    // would leave the view with the old one.
    recorder = std::make_unique<VideoViewDelegateRecorder>(true);
    makeView(kInterstitial);
    auto& wrapperSide = *view->moviePlayerDelegate();
    wrapperSide.playerDidPlayVideo(nullptr);
    wrapperSide.dismissVideo();
    wrapperSide.playerDidClickVideo(nullptr);
    wrapperSide.playerPrerollDidFinishWithPlayer(nullptr, hostPlayer);
    // From here the view has no owner, and the reports come with an empty error and no player as
    // well.
    view->setDelegate({});
    wrapperSide.playerDidPauseVideo(nullptr, 1);
    wrapperSide.playerDidFinishWithErrorWithPlayer(nullptr, platform::Error{}, nullptr);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(XVASTVideoViewTest, AGoneViewIgnoresTheWrappersLateReports) {
    makeView(kInterstitial);
    // The pointer itself is kept, because the delegate has to be callable after the view is gone.
    const auto wrapperSide = view->moviePlayerDelegate();
    // makeView also gave the view to the root controller's view, so it is detached before the
    // fixture lets go of it.
    view->removeFromSuperview();
    view.reset();
    // With a living view this would be relayed as dismissVastViewController, as the table shows.
    wrapperSide->dismissVideo();
    wrapperSide->displayCloseButtonText("00:01");
    EXPECT_TRUE(recorder->calls.empty());
}

// Through the simulated player: full screen, a seek backward, a memory warning.
TEST_F(XVASTVideoViewTest, ThePlayersOwnEventsAreFiredAndRelayed) {
    // No start event is listed, so starting the ad adds no path to the hits expected below.
    const std::string document = inlineDocument(linearCreative({{{"video/mp4", "320", adVideo()}},
                                                                {{"fullscreen", at("/t/full")},
                                                                 {"exitFullscreen", at("/t/exit")},
                                                                 {"rewind", at("/t/rewind")}},
                                                                std::nullopt,
                                                                std::nullopt}));
    startAd(kPreroll, document);
    // Playing on to 4 makes the later seek to 1 a backward one. It also stays short of the first
    // quarter, 7.5 of 30 seconds, so no quartile report gets into the log.
    loop().advance(4);
    adPlayer()->setFullscreen(true);
    // Drained before full screen is left again, so that entering is handled as an event of its
    // own.
    loop().drain();
    adPlayer()->setFullscreen(false);
    loop().drain();
    adPlayer()->seekTo(1);
    loop().drain();
    // This one warning accounts for the last two reports: the view's own notice, then the end of
    // the preroll with its player.
    platform::Application::sharedApplication().simulateMemoryWarning();
    loop().drain();

    EXPECT_EQ((Texts{"vastVideoAdDidLoad", "VASTVideoViewDidEnterFullScreen", "VASTVideoViewDidExitFullScreen",
                     "vastVideoViewDidRewind", "vastVideoViewDismissOnMemoryWarning", "prerollDidFinishWithPlayer"}),
              recorder->calls);
    // The paths come sorted, so exit stands before full although full screen was entered first.
    EXPECT_EQ((Texts{"/t/exit", "/t/full", "/t/rewind"}), trackingPaths());
}

}  // namespace
}  // namespace brontalzel::test
