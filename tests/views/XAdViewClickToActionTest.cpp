/*
 * Checks how an ad view turns a link into a call, a message, a mail, a store visit or a video. A
 * link command first offers its code and parameters to the delegate, which here records the offer
 * and returns `answer`; true lets the view act at once, false leaves the action to a later
 * performClickToAction, which runs it without asking again. Results are read from the URLs the
 * shared Application opened and from the sheet presented over a controller. Presenting finishes on
 * the main run loop, so the loop is drained before a sheet is looked for. The sheet classes and
 * the Application are shared between tests, so set-up and tear-down reset the sheet classes.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MoviePlayerViewController.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/ui/Application.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XMRAIDState.h"
#include "views/ViewsTest.h"
#include "views/XClickToActionType.h"
#include "views/XExpandedViewController.h"

namespace brontalzel::test {
namespace {

using Parameters = XClickToActionParameters;

// Holds its own copy of the parameters, so a test can hand an offer back to performClickToAction
// later, as a host would.
struct Offer {
    unsigned actionType;
    Parameters parameters;
};

// A banner whose host answers the click-to-action question with `answer` and
// writes each offer down; the system handles tel:, facetime: and a store
// scheme.
class XAdViewClickToActionTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        platform::MessageComposeViewController::reset();
        platform::MailComposeViewController::reset();
        // `answer` is read when the question is asked, so a test can still change it after set-up.
        protocol->xAdViewShouldHandleClickToActionParameters = [this](XAdView*, unsigned type, const Parameters& p) {
            offers.push_back({type, p});
            return answer;
        };
        adView->setDelegate(protocol);
        platform::Application& application = platform::Application::sharedApplication();
        // A handler that returns true makes the link count as opened. There is none for sms: or
        // mailto:, since those links become sheets inside the app and never show up in opened().
        for (const char* scheme : {"tel", "facetime", "itms-apps"}) {
            application.registerURLSchemeHandler(scheme, [](const platform::Url&) { return true; });
        }
        // An inline ad that is loading has no controller to present from, so no sheet would appear
        // without this state.
        adView->eventEmitter()->setState(XMRAIDStateDefault, nullptr);
    }
    void TearDown() override {
        platform::MessageComposeViewController::reset();
        platform::MailComposeViewController::reset();
        ViewsTest::TearDown();
    }
    static std::vector<std::string> opened() { return platform::Application::sharedApplication().openedURLs(); }
    // The parse result is dereferenced without a check, so pass only text that parses.
    static platform::Url url(const char* text) { return *platform::Url::parse(text); }
    // Returns null when there is no presenter, when nothing is presented, or when what is
    // presented has another type. Asking for the base ViewController therefore matches whatever is
    // presented.
    template <class Sheet>
    std::shared_ptr<Sheet> sheetOver(const std::shared_ptr<platform::ViewController>& presenter) {
        platform::RunLoop::main().drain();
        return presenter ? std::dynamic_pointer_cast<Sheet>(presenter->presentedViewController()) : nullptr;
    }

    std::shared_ptr<XAdViewDelegate> protocol = std::make_shared<XAdViewDelegate>();
    std::vector<Offer> offers;
    bool answer = true;
};

// The codes and parameter keys are written out as literals, so renumbering the enum or renaming a
// key fails here even where tests that use the constants still pass.
TEST_F(XAdViewClickToActionTest, LinkCommandsAreOfferedWithTheirCodeAndParameters) {
    adView->openDiallerWithUrl(url("tel:5551234"));
    adView->makeFaceTimeCallWithUrl(url("facetime:user@example.com"));
    adView->sendSMSWithUrl(url("sms:5551234"));
    adView->sendEmailWithUrl(url("mailto:a@b.c?subject=Hi&body=Hello%20there"));
    ASSERT_EQ(offers.size(), 4u);
    EXPECT_EQ(offers[0].actionType, 1u);
    EXPECT_EQ(offers[0].parameters, (Parameters{{"XParameterCommandURL", "tel:5551234"}}));
    EXPECT_EQ(offers[1].actionType, 4u);
    EXPECT_EQ(offers[2].actionType, 2u);
    EXPECT_EQ(offers[3].actionType, 3u);
    // The mailto link is split into its fields, but the body keeps its percent escape: the host
    // gets "Hello%20there", not "Hello there".
    EXPECT_EQ(offers[3].parameters, (Parameters{{"XParameterMailRecipient", "a@b.c"},
                                                {"XParameterMailSubject", "Hi"},
                                                {"XParameterMailBody", "Hello%20there"}}));
    EXPECT_EQ(opened(), (std::vector<std::string>{"tel:5551234", "facetime:user@example.com"}));
}

TEST_F(XAdViewClickToActionTest, DeclinedCallIsNotPlacedUntilTheHostPerformsIt) {
    answer = false;
    adView->openDiallerWithUrl(url("tel:5551234"));
    EXPECT_TRUE(opened().empty());
    ASSERT_EQ(offers.size(), 1u);
    adView->performClickToAction(offers[0].actionType, offers[0].parameters);
    EXPECT_EQ(opened(), std::vector<std::string>{"tel:5551234"});
    // Performing makes no second offer. If it asked again, a host that answers false could never
    // get the call placed.
    EXPECT_EQ(offers.size(), 1u);
}

TEST_F(XAdViewClickToActionTest, PerformRunsTheStoreActionAndIgnoresUnknownCodes) {
    const Parameters store{{XParameterCommandURL, "itms-apps://app/42"}};
    // The parameters hold a link that can be opened, so only the codes 0 and 7 can be the reason
    // that nothing happens.
    adView->performClickToAction(0, store);
    adView->performClickToAction(7, store);
    EXPECT_TRUE(opened().empty());
    adView->performClickToAction(XClickToActionTypeStore, store);
    EXPECT_EQ(opened(), std::vector<std::string>{"itms-apps://app/42"});
    // No handler is registered for nostore:, and the call action below has no command URL at all.
    // Neither is opened, so the count stays at one.
    adView->performClickToAction(XClickToActionTypeStore, {{XParameterCommandURL, "nostore://x"}});
    adView->performClickToAction(XClickToActionTypeCall, {});
    EXPECT_EQ(opened().size(), 1u);
}

TEST_F(XAdViewClickToActionTest, CallWaitsForTheSystemToDial) {
    // A null handler takes back the tel: scheme registered in set-up. The host still answers true,
    // yet nothing is opened.
    platform::Application::sharedApplication().registerURLSchemeHandler("tel", nullptr);
    adView->openDiallerWithUrl(url("tel:5551234"));
    EXPECT_TRUE(opened().empty());
}

TEST_F(XAdViewClickToActionTest, SmsRecipientsAndBody) {
    struct Case {
        const char* link;
        std::vector<std::string> recipients;
        // Empty when the link has no body, which is not the same as a body of "".
        std::optional<std::string> body;
    };
    // The recipients end at the first `&`, `?` or `;`, and commas split only the part before it:
    // "sms:111;body=a,b" gives the one recipient 111 and the body "a,b". An empty entry between
    // two commas is kept, so "111,,222" gives three recipients.
    const std::vector<Case> cases = {
        {"sms:111,222&body=Hi%20there", {"111", "222"}, "Hi there"},
        {"sms://111,222?body=Hi%20there", {"111", "222"}, "Hi there"},
        {"sms:111,222", {"111", "222"}, std::nullopt},
        {"sms:111;body=a,b", {"111"}, "a,b"},
        {"sms:111,,222", {"111", "", "222"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Set-up put only the first view in the default state, so each new view needs it set
        // again.
        replaceAdView();
        adView->eventEmitter()->setState(XMRAIDStateDefault, nullptr);
        adView->performClickToAction(XClickToActionTypeSMS, {{XParameterCommandURL, c.link}});
        const auto sheet = sheetOver<platform::MessageComposeViewController>(root);
        ASSERT_TRUE(sheet) << c.link;
        EXPECT_EQ(sheet->recipients(), c.recipients) << c.link;
        EXPECT_EQ(sheet->body(), c.body) << c.link;
        // The static helper must agree with the sheet, including the decoded "%20".
        EXPECT_EQ(XAdView::extractSMSBodyFromURL(url(c.link)), c.body) << c.link;
        // Root has to be free again before the next case, or that case could find this sheet
        // instead of its own.
        root->dismissViewControllerAnimated(false, nullptr);
        platform::RunLoop::main().drain();
    }
}

TEST_F(XAdViewClickToActionTest, MailFieldsOfAMailtoLink) {
    using Fields = std::map<std::string, std::string>;
    EXPECT_EQ(XAdView::parameterDictionaryFromURL(url("mailto:a@b.c?subject=Hi&body=Good%20day")),
              (Fields{{"recipient", "a@b.c"}, {"subject", "Hi"}, {"body", "Good%20day"}}));
    EXPECT_EQ(XAdView::parameterDictionaryFromURL(url("mailto:a@b.c")), (Fields{{"recipient", "a@b.c"}}));
    // A pair with a second `=` is dropped whole: "subject=x=y" yields no subject, while the body
    // after it is still read.
    EXPECT_EQ(XAdView::parameterDictionaryFromURL(url("mailto:a@b.c?subject=x=y&body=b")),
              (Fields{{"recipient", "a@b.c"}, {"body", "b"}}));
}

TEST_F(XAdViewClickToActionTest, MailSheetCarriesThePlainTextFieldsAndClosesOnFinish) {
    adView->sendEmailWithUrl(url("mailto:a@b.c"));
    const auto sheet = sheetOver<platform::MailComposeViewController>(root);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->toRecipients(), std::vector<std::string>{"a@b.c"});
    // Fields missing from a mail link reach the sheet as empty strings, unlike a missing SMS body,
    // which stays unset.
    EXPECT_EQ(sheet->subject(), std::optional<std::string>(""));
    EXPECT_EQ(sheet->messageBody(), std::optional<std::string>(""));
    EXPECT_FALSE(sheet->isBodyHTML());
    sheet->finishWithResult(platform::kMailComposeResultSent);
    platform::RunLoop::main().drain();
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(XAdViewClickToActionTest, ComposeSheetPresenterFollowsTheState) {
    struct Case {
        XMRAIDState state;
        XPlacementType placement;
        const char* presenter;  // "root", "expanded" or "none"
    };
    // For an inline ad the state picks the presenter, and loading or hidden means there is none.
    // An interstitial uses root in both states tried, even when expanded.
    const std::vector<Case> cases = {
        {XMRAIDStateDefault, XPlacementTypeInline, "root"},
        {XMRAIDStateResized, XPlacementTypeInline, "root"},
        {XMRAIDStateExpanded, XPlacementTypeInline, "expanded"},
        {XMRAIDStateLoading, XPlacementTypeInline, "none"},
        {XMRAIDStateHidden, XPlacementTypeInline, "none"},
        {XMRAIDStateHidden, XPlacementTypeInterstitial, "root"},
        {XMRAIDStateExpanded, XPlacementTypeInterstitial, "root"},
    };
    for (const Case& c : cases) {
        replaceAdView();
        adView->setPlacementType(c.placement);
        adView->eventEmitter()->setState(c.state, nullptr);
        const std::shared_ptr<platform::ViewController> expanded = adView->expandedViewController();
        // An expanded ad's controller is on screen over the root one.
        if (c.state == XMRAIDStateExpanded && c.placement == XPlacementTypeInline) {
            root->presentViewController(expanded, false, nullptr);
            platform::RunLoop::main().drain();
        }
        adView->performClickToAction(XClickToActionTypeSMS, {{XParameterCommandURL, "sms:1"}});
        const auto overRoot = sheetOver<platform::MessageComposeViewController>(root);
        const auto overExpanded = sheetOver<platform::MessageComposeViewController>(expanded);
        // In the expanded inline case root presents the expanded controller, which is not a
        // message sheet, so the lookup over root gives null and the second lookup decides.
        const std::string where = overRoot ? "root" : overExpanded ? "expanded" : "none";
        EXPECT_EQ(where, c.presenter) << c.state << " " << c.placement;
        if (overRoot) {
            overRoot->finishWithResult(platform::kMessageComposeResultCancelled);
            platform::RunLoop::main().drain();
            EXPECT_FALSE(root->presentedViewController());
        }
        // In the expanded case this takes the expanded controller off root, so the next case
        // starts with nothing presented.
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false, nullptr);
        platform::RunLoop::main().drain();
    }
}

TEST_F(XAdViewClickToActionTest, NoSheetWhenTheDeviceCannotSend) {
    platform::MessageComposeViewController::setCanSendText(false);
    platform::MailComposeViewController::setCanSendMail(false);
    adView->performClickToAction(XClickToActionTypeSMS, {{XParameterCommandURL, "sms:1"}});
    adView->performClickToAction(XClickToActionTypeMail, {});
    // Asking for the base type makes a sheet of either kind fail the test.
    EXPECT_FALSE(sheetOver<platform::ViewController>(root));
}

TEST_F(XAdViewClickToActionTest, PlayVideoIsNotOfferedAndShowsOverTheWindowsRootOrTheExpandedAd) {
    adView->handlePlayVideoWithURL(url("http://media.example/v.mp4"));
    const auto first = sheetOver<platform::MoviePlayerViewController>(root);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, adView->mpMoviePlayerController());
    EXPECT_TRUE(offers.empty());
    root->dismissViewControllerAnimated(false, nullptr);
    platform::RunLoop::main().drain();

    const std::shared_ptr<platform::ViewController> expanded = adView->expandedViewController();
    root->presentViewController(expanded, false, nullptr);
    platform::RunLoop::main().drain();
    // The test presents the controller and sets the state by hand instead of expanding; the second
    // video must then appear over the expanded controller, not over root.
    adView->eventEmitter()->setState(XMRAIDStateExpanded, nullptr);
    adView->handlePlayVideoWithURL(url("http://media.example/w.mp4"));
    const auto second = sheetOver<platform::MoviePlayerViewController>(expanded);
    ASSERT_TRUE(second);
    // Each video gets a player of its own, and the view then holds the newer one.
    EXPECT_NE(second, first);
    EXPECT_EQ(second, adView->mpMoviePlayerController());
}

}  // namespace
}  // namespace brontalzel::test
