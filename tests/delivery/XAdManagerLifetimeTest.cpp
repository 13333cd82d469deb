/*
 * Drops or reloads the manager from inside delegate and renderer callbacks, then checks which
 * reports, hand-offs and impressions still happen. Some tests dispatch a record directly, so the
 * drop happens within that call; others start a load against the scripted server, and the callback
 * comes while the test waits. The last tests turn this round: the view goes first, or the manager
 * outlives both view and delegate, or a second load starts inside the report of the first.
 */
#include "delivery/XAdManagerTest.h"
#include "platform/net/Reachability.h"

#include <memory>
#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

// The ad view may drop or reload its manager from inside any callback; the
// manager finishes what it is doing and touches nothing that is gone. Only
// the fake view holds the manager here, so a drop destroys it at once unless
// the manager keeps itself alive (AddressSanitizer shows the difference).
class XAdManagerLifetimeTest : public XAdManagerTest {
protected:
    // The lambda looks up view_ when it runs, not when it is set. The reset happens with the
    // manager's own code still on the call stack, below the delegate.
    void dropManagerOnReport() {
        delegate_->during = [this] { view_->manager.reset(); };
    }
    // Must be set after makeManager in a loop, so that the hook belongs to the renderer of the
    // current case.
    void dropManagerOnHandOff() {
        renderer_->during = [this] { view_->manager.reset(); };
    }
    // Carries a text and a file URL at once, so the same answer serves as image, page or video,
    // and adType alone decides which path the manager takes.
    std::string answer(const std::string& adType, const std::string& text = "x") const {
        return nlohmann::json{{"Ad",
                               {{{"AdType", adType},
                                 {"Text", text},
                                 {"FileUrl", "http://cdn.example/b.png"},
                                 {"ImpUrl", impressionUrl()}}}}}
            .dump();
    }
};

// A PDF is not a type the manager hands on, so this is a short way to the no-ads report.
TEST_F(XAdManagerLifetimeTest, DroppedInsideTheNoAdReport) {
    dropManagerOnReport();
    dispatch(record(answer("application/pdf")));
    EXPECT_FALSE(view_->manager);
    EXPECT_EQ(delegate_->reports, Strings{kNoAdsFromServer});
}

// With RTBRequired set, an answer that has an impression URL but no type or text is reported as
// empty, not as no ads. Its impression must go out once even though the manager is dropped during
// that report.
TEST_F(XAdManagerLifetimeTest, DroppedInsideTheEmptyAdReportStillFiresTheImpression) {
    view_->slot->RTBRequired = true;
    dropManagerOnReport();
    dispatch(record(nlohmann::json{{"Ad", {{{"ImpUrl", impressionUrl()}}}}}.dump()));
    EXPECT_EQ(delegate_->reports, Strings{"empty"});
    EXPECT_EQ(impressionsFired(), 1u);
}

// The mediation tag inside the text turns an HTML answer into a mediation start. The report is
// built from the tag's attributes, hence "p 1x1", and no impression is fired for it.
TEST_F(XAdManagerLifetimeTest, DroppedInsideTheMediationStart) {
    dropManagerOnReport();
    dispatch(record(answer("text/html", "<ClientSideMediation placementId=\"p\" width=\"1\" height=\"1\"/>")));
    EXPECT_EQ(delegate_->reports, Strings{"mediation p 1x1 mandate"});
    EXPECT_EQ(impressionsFired(), 0u);
}

// Image and video still fire their impression after the drop. The page shows 0 because the manager
// leaves the impression of a page it hands on unfired, not because the drop lost it.
TEST_F(XAdManagerLifetimeTest, DroppedInsideAHandOff) {
    struct Case {
        const char* name;
        const char* adType;
        size_t impressions;
    };
    const Case cases[] = {{"Image", "image/png", 1}, {"Html", "text/html", 0}, {"Video", "text/xml", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(kImplementsAll);
        dropManagerOnHandOff();
        server_.clearLog();
        dispatch(record(answer(c.adType)));
        EXPECT_FALSE(view_->manager);
        EXPECT_EQ(renderer_->handOffs.size(), 1u);
        // No report may follow: a page whose manager vanished during the hand-off must not be
        // mistaken for one that was refused.
        EXPECT_TRUE(delegate_->reports.empty());
        EXPECT_EQ(impressionsFired(), c.impressions);
    }
}

// Offline, the failure is reported before the load returns, so the manager loses its owner while
// loadAdWithDomainName is still running on it.
TEST_F(XAdManagerLifetimeTest, DroppedInsideTheOfflineFailureOfALoad) {
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    dropManagerOnReport();
    view_->manager->loadAdWithDomainName(domain(), "p", "top", "", "");
    EXPECT_FALSE(view_->manager);
    ASSERT_EQ(delegate_->reports.size(), 1u);
}

// The first answer sends the manager on to the URL in FileUrl. The failure of that second request
// is thus nested inside the handling of the first, and the drop happens two levels deep.
TEST_F(XAdManagerLifetimeTest, DroppedInsideTheFailureOfTheRedirectRequest) {
    server_.answer("/sdk/p/@top", ScriptedAnswer::json(nlohmann::json{
                                      {"Ad", {{{"AdType", "redirect"}, {"FileUrl", server_.url("/t")}}}}}
                                                           .dump()));
    view_->manager->loadAdWithDomainName(domain(), "p", "top", "", "");
    // The first request is out; the redirect request will meet no network
    // and fail inside the dispatch of the first answer.
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    dropManagerOnReport();
    ASSERT_TRUE(waitUntil([&] { return !delegate_->reports.empty(); }));
    // Lets anything still under way finish, so that a second, late report would show up in the
    // exact comparison below.
    waitForLoads();
    EXPECT_FALSE(view_->manager);
    EXPECT_EQ(delegate_->reports, Strings{"fail com.BrontalZel.BrontalZelSDK 1003 Network connectivity not available"});
    EXPECT_EQ(server_.requestsTo("/t").size(), 0u);
}

TEST_F(XAdManagerLifetimeTest, AnswerAfterTheViewAndItsManagerAreGoneReachesNoOne) {
    server_.answer("/sdk/p/@top", ScriptedAnswer::json(answer("image/png")));
    view_->manager->loadAdWithDomainName(domain(), "p", "top", "", "");
    // The view is the sole owner, so this destroys the manager as well while its request is still
    // out. The answer then arrives with nobody to take it, and not even the impression may be
    // fired.
    view_.reset();
    waitForLoads();
    EXPECT_TRUE(renderer_->handOffs.empty());
    EXPECT_TRUE(delegate_->reports.empty());
    EXPECT_EQ(server_.requestsTo("/imp").size(), 0u);
}

// The extra reference keeps the manager alive, while its links to view and delegate must be
// non-owning: both read as gone afterwards. An image is still handed to the renderer, which the
// test holds.
TEST_F(XAdManagerLifetimeTest, ViewAndDelegateGoneWhileTheManagerLives) {
    std::shared_ptr<XAdManager> kept = view_->manager;
    view_.reset();
    delegate_.reset();
    // Called on the kept manager itself, because view_ is empty by now and can't lead to it.
    kept->serverCommunicatorDidReceiveAdInfo(kept->serverCommunicator().get(), record(answer("image/png")));
    kept->serverCommunicatorDidReceiveAdInfo(kept->serverCommunicator().get(), record(answer("application/pdf")));
    kept->serverCommunicatorDidFailWithError(nullptr, std::nullopt);
    EXPECT_EQ(renderer_->handOffs, Strings{"image http://cdn.example/b.png"});
    EXPECT_FALSE(kept->adView());
    EXPECT_FALSE(kept->delegate());
    // One impression, from the image; the PDF answer has the same URL but is not handed on, so it
    // adds none.
    EXPECT_EQ(impressionsFired(), 1u);
}

// The second load starts while the manager is still reporting the first. Whatever it does after
// that report must not disturb the new load, whose image has to arrive with its impression.
TEST_F(XAdManagerLifetimeTest, ReloadedInsideAReport) {
    server_.answerInTurn("/sdk/p/@top", {ScriptedAnswer::json(answer("application/pdf")),
                                         ScriptedAnswer::json(answer("image/png"))});
    bool reloaded = false;
    delegate_->during = [this, &reloaded] {
        // Without this guard, a further report would start another load, and each failing load
        // could set off the next.
        if (reloaded) return;
        reloaded = true;
        view_->manager->loadAdWithDomainName(domain(), "p", "top", "", "");
    };
    view_->manager->loadAdWithDomainName(domain(), "p", "top", "", "");
    ASSERT_TRUE(waitUntil([&] { return !renderer_->handOffs.empty(); }));
    EXPECT_EQ(delegate_->reports, Strings{kNoAdsFromServer});
    EXPECT_EQ(renderer_->handOffs, Strings{"image http://cdn.example/b.png"});
    EXPECT_EQ(impressionsFired(), 1u);
}

}  // namespace
}  // namespace brontalzel::test
