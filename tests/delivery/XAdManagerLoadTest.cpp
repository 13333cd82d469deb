/*
 * Covers the way from a load call to the request the server sees, and from an answer or failure to
 * what the delegate is told. Load tests go through the local server and wait for a new report,
 * while tests of the failure mapping call the manager's communicator callbacks directly and need
 * no waiting. The slot's settings choose the request path, and a new load clears part of what the
 * previous answer left in the manager.
 */
#include "delivery/XAdError.h"
#include "delivery/XAdManagerTest.h"
#include "platform/net/Reachability.h"

#include <optional>
#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

class XAdManagerLoadTest : public XAdManagerTest {
protected:
    // Loads and waits for the manager's report of the (unscripted, empty) answer.
    void loadAndWait(const std::string& keywords = "", const std::string& query = "") {
        // The count is taken before the load, so reports of an earlier load can't end the wait too
        // soon; several tests load after something was already reported.
        const size_t before = delegate_->reports.size();
        manager().loadAdWithDomainName(domain(), "p", "top", keywords, query);
        // A failed ASSERT leaves only this helper, not the calling test, whose own checks still
        // run.
        ASSERT_TRUE(waitUntil([&] { return delegate_->reports.size() > before; }));
    }
    std::string lastTarget() const {
        const std::vector<RecordedRequest> requests = server_.requests();
        // An empty list gives empty text, so a test fails on its comparison instead of reading the
        // last element of an empty vector.
        return requests.empty() ? std::string() : requests.back().target;
    }
};

// RTBRequired switches the path from /sdk/ to /sdkl/. The query comes before the keywords, so
// "k=1" and "a=1" become "?a=1&k=1", and with both empty there is no question mark.
TEST_F(XAdManagerLoadTest, DataFormatFollowsTheManagersSlot) {
    loadAndWait();
    EXPECT_EQ(lastTarget(), "/sdk/p/@top");

    std::shared_ptr<XAdSlotConfiguration> bidding = XAdSlotConfiguration::create();
    bidding->RTBRequired = true;
    manager().setSlotConfiguration(bidding);
    EXPECT_EQ(manager().slotConfiguration(), bidding);
    loadAndWait("k=1", "a=1");
    EXPECT_EQ(lastTarget(), "/sdkl/p/@top?a=1&k=1");
    // The communicator has to work with the same slot object as the manager, or the two could
    // disagree about the format of the answer.
    EXPECT_EQ(manager().serverCommunicator()->slotConfiguration(), bidding);
}

// The manager holds the host's object and reads it anew at each load. Were it to copy the settings
// or skip an equal-looking slot, the change made to the twin below would be lost.
TEST_F(XAdManagerLoadTest, SlotIsKeptByIdentityNotBySettings) {
    std::shared_ptr<XAdSlotConfiguration> twin = XAdSlotConfiguration::create();
    manager().setSlotConfiguration(twin);
    EXPECT_EQ(manager().slotConfiguration(), twin) << "a different object with the same settings replaces";
    twin->RTBRequired = true;  // a later change by the host is seen at the next load
    loadAndWait();
    EXPECT_EQ(lastTarget(), "/sdkl/p/@top");
}

TEST_F(XAdManagerLoadTest, EmptyAnswerOfTheServerHasNoAd) {
    loadAndWait();
    EXPECT_EQ(delegate_->reports, Strings{kNoAdsFromServer});
    EXPECT_TRUE(hasSystemLine("Received async response from server"));
}

// Nothing is waited for here: the report must be there as soon as the call returns, and no request
// may have gone out.
TEST_F(XAdManagerLoadTest, OfflineFailsBeforeTheLoadReturns) {
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    manager().loadAdWithDomainName(domain(), "p", "top", "", "");
    EXPECT_EQ(delegate_->reports, Strings{"fail com.BrontalZel.BrontalZelSDK 1003 Network connectivity not available"});
    EXPECT_EQ(server_.requestCount(), 0u);
}

// The bracket of the IPv6 address is never closed, so no URL can be formed. The delegate gets the
// platform's bad URL error, not one of the SDK's own, again before the load returns.
TEST_F(XAdManagerLoadTest, DomainThatFormsNoUrlFailsAsABadUrl) {
    manager().loadAdWithDomainName("[::1", "p", "top", "", "");
    ASSERT_EQ(delegate_->errors.size(), 1u);
    ASSERT_TRUE(delegate_->errors[0]);
    EXPECT_EQ(delegate_->errors[0]->domain, platform::kURLErrorDomain);
    EXPECT_EQ(delegate_->errors[0]->code, platform::kURLErrorBadURL);
}

// A dispatched answer fills the carried URLs and the base URL, and the redirect flag is set by
// hand. The next load clears all but the base URL; its empty answer brings no new values that
// could hide this.
TEST_F(XAdManagerLoadTest, LoadForgetsTheCarriedUrlsButKeepsTheBaseUrl) {
    dispatch(record(R"({"Ad":[{"AdType":"text/html","Text":"a","ClkUrl":"http://c.example/",
                              "ImpUrl":"http://i.example/","FileUrl":"http://f.example/"}]})"));
    manager().setIsRequestRedirected(true);
    // Makes sure there was something to forget; otherwise the checks after the load would pass for
    // the wrong reason.
    ASSERT_EQ(manager().carriedClickThroughURL(), "http://c.example/");
    loadAndWait();
    EXPECT_FALSE(manager().isRequestRedirected());
    EXPECT_FALSE(manager().carriedClickThroughURL());
    EXPECT_FALSE(manager().carriedImpressionTrackingURL());
    ASSERT_TRUE(manager().baseUrl());
    EXPECT_EQ(manager().baseUrl()->absoluteString(), "http://f.example/");
}

// The code decides, not the domain: 306 is silent even in "OtherDomain". ContentNotAvailable
// becomes an empty ad, and the other cases here go to the delegate as failures, including a
// failure without an error, which arrives as none.
TEST_F(XAdManagerLoadTest, FailuresAreMappedByCode) {
    struct Case {
        const char* name;
        std::optional<platform::Error> error;
        Strings reports;
    };
    platform::Error withDetails = platform::Error::make(platform::kURLErrorDomain, platform::kURLErrorTimedOut, "timed out");
    withDetails.userInfo = {{"NSErrorFailingURLStringKey", "http://ads.example/"}};
    const Case cases[] = {
        {"IgnoredIsSilent", makeXAdError(XAdErrorCodeIgnored, "ignored"), {}},
        {"IgnoredCodeOfAnyDomain", platform::Error::make("OtherDomain", 306, "x"), {}},
        {"ContentNotAvailableIsEmpty", makeXAdError(XAdErrorMessage::ContentNotAvailable), {"empty"}},
        {"NoNetworkPassedOn", makeXAdError(XAdErrorMessage::NetworkNotAvailable),
         {"fail com.BrontalZel.BrontalZelSDK 1003 Network connectivity not available"}},
        {"PlatformErrorPassedOn", withDetails, {"fail NSURLErrorDomain -1001 timed out"}},
        {"NoErrorPassedOnAsNone", std::nullopt, {"fail (none)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(kImplementsAll);
        manager().serverCommunicatorDidFailWithError(manager().serverCommunicator().get(), c.error);
        EXPECT_EQ(delegate_->reports, c.reports);
        // The silent and the empty case record no error, so there is nothing to compare for them.
        if (!delegate_->errors.empty()) {
            EXPECT_EQ(delegate_->errors[0], c.error) << "unchanged";
        }
        EXPECT_TRUE(renderer_->handOffs.empty());
    }
}

// The delegate's methods are optional, so each of the three paths, empty through an error, failure
// and empty reported directly, has to check before it calls. A null communicator is accepted as
// well.
TEST_F(XAdManagerLoadTest, FailureReachesADelegateThatImplementsNothingWithoutHarm) {
    makeManager(0);
    manager().serverCommunicatorDidFailWithError(nullptr, makeXAdError(XAdErrorMessage::ContentNotAvailable));
    manager().serverCommunicatorDidFailWithError(nullptr, std::nullopt);
    manager().serverCommunicatorDidReceiveEmptyAd(nullptr);
    EXPECT_TRUE(delegate_->reports.empty());
}

// Ends in the same "empty" report as the ContentNotAvailable error, so the delegate can't tell the
// two sources apart.
TEST_F(XAdManagerLoadTest, CommunicatorsEmptyAdIsAnEmptyAd) {
    manager().serverCommunicatorDidReceiveEmptyAd(manager().serverCommunicator().get());
    EXPECT_EQ(delegate_->reports, Strings{"empty"});
}

// The connection breaks after the request is sent, so the failure comes later and has to be waited
// for. Just the domain is checked, which leaves open the code the platform picks for a lost
// connection.
TEST_F(XAdManagerLoadTest, DroppedConnectionReachesTheDelegateAsThePlatformsError) {
    ScriptedAnswer dropped;
    dropped.dropConnection = true;
    server_.answer("/sdk/p/@top", dropped);
    loadAndWait();
    ASSERT_EQ(delegate_->errors.size(), 1u);
    ASSERT_TRUE(delegate_->errors[0]);
    EXPECT_EQ(delegate_->errors[0]->domain, platform::kURLErrorDomain);
}

}  // namespace
}  // namespace brontalzel::test
