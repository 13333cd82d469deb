/*
 * Runs whole loads against the loopback server to check how the manager follows an ad answer that
 * points to another URL. The fixture scripts the first answer and each test scripts the target, or
 * replaces the first answer, before calling load. waitForOutcome then pumps until the renderer or
 * the delegate has logged something, and the checks read those logs together with the view's
 * events, the system log lines and the server's list of requests.
 */
#include "delivery/XAdManagerTest.h"

#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kClickUrl = "http://click.example/c?id=1";
// A target path as the server sees it, decoded; it goes out escaped.
constexpr const char* kTargetPath = "/next ad/banner \xC3\xA9.png";
// Each space becomes %20 and the two UTF-8 bytes C3 A9 become %C3%A9, while the slashes stay.
// Recorded request targets have this form, but answers are registered and looked up under the
// decoded path.
constexpr const char* kEscapedTargetPath = "/next%20ad/banner%20%C3%A9.png";

// Round trips through a loopback ad server: the first answer asks for a
// redirect, the second comes from the file URL it names.
class XAdManagerRedirectTest : public XAdManagerTest {
protected:
    void SetUp() override {
        XAdManagerTest::SetUp();
        // The path follows from the arguments "p" and "top" in load, so the two must change
        // together. The file URL goes in unescaped, which leaves the escaping to the code under
        // test.
        server_.answer("/sdk/p/@top", ScriptedAnswer::json(redirectAnswer(server_.url(kTargetPath))));
    }

    std::string redirectAnswer(const std::string& fileUrl) const {
        return nlohmann::json{{"Ad",
                               {{{"AdType", "REDIRECT"},
                                 {"FileUrl", fileUrl},
                                 {"ImpUrl", impressionUrl()},
                                 {"ClkUrl", kClickUrl}}}}}
            .dump();
    }

    static ScriptedAnswer withType(std::string body, std::string contentType) {
        ScriptedAnswer answer = ScriptedAnswer::text(std::move(body));
        answer.contentType = std::move(contentType);
        return answer;
    }

    void load() { manager().loadAdWithDomainName(domain(), "p", "top", "", ""); }

    // Pumps until the manager has handed something on or reported.
    bool waitForOutcome() {
        // This returns at the first hand-off or report. A test that must rule out something later
        // has to call waitForLoads as well.
        return waitUntil([&] { return !renderer_->handOffs.empty() || !delegate_->reports.empty(); });
    }

    Strings targets() const {
        Strings result;
        for (const RecordedRequest& request : server_.requests()) result.push_back(request.target);
        return result;
    }
};

TEST_F(XAdManagerRedirectTest, ImageTargetIsShownFromItsOwnUrlWithTheFirstAnswersUrls) {
    ScriptedAnswer image = withType("\x89PNG fake", "image/png");
    image.delaySeconds = 0.2;  // room to look at the first answer alone
    server_.answer(kTargetPath, image);
    load();

    // The first answer: a second request, and nothing else.
    ASSERT_TRUE(waitUntil([&] { return hasSystemLine("\n\nRequest is redirected"); }));
    // The delayed image answer is still pending here, so these checks see the effect of the
    // redirect answer alone.
    EXPECT_TRUE(renderer_->handOffs.empty());
    EXPECT_TRUE(delegate_->reports.empty());
    EXPECT_TRUE(view_->events.empty());
    EXPECT_TRUE(manager().isRequestRedirected());
    EXPECT_FALSE(hasSystemLine("\n\nZel: No ads available from Server"));

    ASSERT_TRUE(waitForOutcome());
    const std::string escapedTarget = server_.url(kEscapedTargetPath);
    EXPECT_EQ(renderer_->handOffs, Strings{"image " + escapedTarget});
    EXPECT_EQ(renderer_->carriedClicks, (std::vector<std::optional<std::string>>{kClickUrl}));
    EXPECT_EQ(renderer_->clickThroughs, (std::vector<std::optional<std::string>>{kClickUrl}))
        << "the first answer's click URL is the image's click-through";
    EXPECT_EQ(view_->events, (Strings{"subType 6", "orientation", "foreground"}));
    EXPECT_TRUE(delegate_->reports.empty());
    // This call also waits for all loads to end, so it has to come before targets(), whose list
    // must already hold the /imp request.
    EXPECT_EQ(impressionsFired(), 1u);
    EXPECT_EQ(targets(), (Strings{"/sdk/p/@top", kEscapedTargetPath, "/imp"}));
    EXPECT_EQ(countSystemLines("\n\nAd is displayed successfully"), 1u);
}

TEST_F(XAdManagerRedirectTest, HtmlTargetGetsTheFileUrlAsBaseAndWaitsForRender) {
    server_.answer(kTargetPath, withType("<html><body>target</body></html>", "text/html"));
    load();
    ASSERT_TRUE(waitForOutcome());
    const std::string escapedTarget = server_.url(kEscapedTargetPath);
    EXPECT_EQ(renderer_->handOffs, Strings{"html <html><body>target</body></html> base " + escapedTarget});
    EXPECT_EQ(renderer_->carriedClicks, (std::vector<std::optional<std::string>>{kClickUrl}));
    // The page registers for both notifications twice, the second time in reverse order, whereas
    // the image registers once.
    EXPECT_EQ(view_->events, (Strings{"subType 7", "orientation", "foreground", "foreground", "orientation"}));
    EXPECT_TRUE(delegate_->reports.empty());
    EXPECT_EQ(impressionsFired(), 0u) << "an HTML ad waits for its render permission";
}

// A target without usable content is reported as an empty ad, not as the no-ads failure that a
// second redirect gives.
TEST_F(XAdManagerRedirectTest, TargetWithNothingToShowIsAnEmptyAd) {
    struct Case {
        const char* name;
        ScriptedAnswer answer;
    };
    const Case cases[] = {
        {"EmptyText", withType("", "text/html")},
        {"UnknownType", withType("%PDF-1.4", "application/pdf")},
        {"Json", withType(R"({"Ad":[]})", "application/json")},
        {"NoType", withType("", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager brings fresh logs for the delegate and the renderer, and clearLog does the
        // same for the server, so each row counts only its own load. The scripted redirect stays
        // in place.
        makeManager(kImplementsAll);
        server_.clearLog();
        server_.answer(kTargetPath, c.answer);
        load();
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(delegate_->reports, Strings{"empty"});
        EXPECT_TRUE(renderer_->handOffs.empty());
        // Nothing was shown, so the first answer's impression does not fire.
        EXPECT_EQ(impressionsFired(), 0u);
    }
}

TEST_F(XAdManagerRedirectTest, SecondRedirectEndsTheLoadWithNoAd) {
    server_.answer(kTargetPath, ScriptedAnswer::json(redirectAnswer(server_.url("/third"))));
    load();
    ASSERT_TRUE(waitForOutcome());
    // Waiting for the loads gives a wrongly sent request for /third time to appear in the targets.
    // The second redirect is logged like the first but not followed.
    waitForLoads();
    EXPECT_EQ(delegate_->reports, Strings{kNoAdsFromServer});
    EXPECT_EQ(targets(), (Strings{"/sdk/p/@top", kEscapedTargetPath}));
    EXPECT_EQ(countSystemLines("\n\nRequest is redirected"), 2u);
}

TEST_F(XAdManagerRedirectTest, NextLoadFollowsARedirectAgain) {
    server_.answer(kTargetPath, withType("GIF89a", "image/gif"));
    load();
    ASSERT_TRUE(waitForOutcome());
    waitForLoads();
    load();
    EXPECT_FALSE(manager().isRequestRedirected()) << "a load starts without a redirect";
    // Hand-offs add up over both loads, so waitForOutcome would return at once on the first one;
    // the count of two is what shows that the second load finished.
    ASSERT_TRUE(waitUntil([&] { return renderer_->handOffs.size() == 2; }));
    EXPECT_TRUE(delegate_->reports.empty());
    EXPECT_EQ(server_.requestsTo(kTargetPath).size(), 2u);
}

TEST_F(XAdManagerRedirectTest, FailedRedirectRequestIsPassedOn) {
    server_.answer("/sdk/p/@top", ScriptedAnswer::json(redirectAnswer("ftp://files.example/ad.png")));
    load();
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(delegate_->reports.size(), 1u);
    // rfind with position 0 only tests the start of the string, which leaves the message text
    // after the code open.
    EXPECT_EQ(delegate_->reports[0].rfind("fail NSURLErrorDomain -1002 ", 0), 0u) << delegate_->reports[0];
    EXPECT_TRUE(renderer_->handOffs.empty());
}

}  // namespace
}  // namespace brontalzel::test
