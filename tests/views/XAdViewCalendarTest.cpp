/*
 * Follows a calendar event from the JSON an ad's page writes to the editor the user sees and the
 * store it is saved in. A fresh ad view is put on screen, the store is set up for the access
 * answer, the event is handed over and the answer delivered; then the editor, the page's error
 * scripts and the saved events are compared. The host's delegate sits in between: it records
 * offers and may decline them, after which a test runs the offered parameters itself. The store,
 * the background pool and the main loop are shared, so the fixture resets or empties them around a
 * test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CalendarAlarm.h"
#include "platform/services/CalendarEvent.h"
#include "platform/services/EventEditViewController.h"
#include "platform/services/EventStore.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XMRAIDState.h"
#include "views/ViewsTest.h"
#include "views/XClickToActionParameters.h"
#include "views/XClickToActionType.h"
#include "views/XExpandedViewController.h"

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;
using platform::CalendarAlarm;
using platform::CalendarEvent;
using platform::Date;
using platform::EventEditViewController;
using platform::EventStore;

// The main loop's time during a test: far from the wall clock, so a start
// taken from anywhere else shows.
constexpr double kNow = 1'400'000'000;
// 2015-06-01T10:00:00Z and 12:00:00Z.
constexpr double kTen = 1'433'152'800;
// Two hours after kTen, so an end read from the ad differs from the one-hour default, which for a
// start at kTen would be 1'433'156'400.
constexpr double kNoon = 1'433'160'000;

// The start is written with Z and the end with +00:00. Both mean UTC, so this one text checks that
// either form is read.
constexpr const char* kFullEvent =
    R"({"description":"Launch","summary":"Doors at ten","location":"Hall 1",)"
    R"("start":"2015-06-01T10:00:00Z","end":"2015-06-01T12:00:00+00:00"})";

// Builds the whole statement the page is expected to evaluate, so a comparison covers the message,
// the action name and the order of the two arguments. The message goes between single quotes as it
// stands and must contain none itself.
std::string errorEvent(const std::string& message) {
    return "mraid.fireErrorEvent('" + message + "','createCalendarEvent');";
}

// How the system answers the access request.
enum class Access {
    Granted,        // access was allowed before: the background pool answers
    Refused,        // refused before: the pool answers no
    PromptGranted,  // the user is asked, and allows it from another thread
    PromptRefused,  // the user is asked, and refuses from another thread
    NoRequest,      // the system has no access request
};

// What happens to the ad view between the request and the answer.
enum class Meanwhile { Nothing, TornDown, Destroyed };

// What the user does in the editor.
enum class User { Nothing, Cancels, Deletes, Saves, SavesButItFails };

// One row of the table. The defaults describe the plain successful run: a full event, access
// allowed, the host agreeing, the editor over root and nothing saved yet. A row names just what
// differs, and a row that expects no editor has to say so itself.
struct Case {
    const char* name;
    // nullopt is a missing event text, as distinct from a text that is read and found to hold
    // nothing, such as {}.
    std::optional<std::string> event = kFullEvent;
    Access access = Access::Granted;
    XMRAIDState state = XMRAIDStateDefault;
    bool interstitial = false;
    bool hostDeclines = false;
    Meanwhile meanwhile = Meanwhile::Nothing;
    User user = User::Nothing;

    // Whether the host is offered the event. It is false for events that cannot be read, where the
    // page gets its error and the host hears nothing; rows with refused access leave it true.
    bool asked = true;
    // Where the editor shows: "root", "expanded", "interstitial" or "none".
    const char* presenter = "root";
    // Compared when an editor is on screen or an event was saved, so rows without either can leave
    // it at the default.
    CalendarEvent shown = {"Launch", "Doors at ten", "Hall 1", kTen, kNoon, {}};
    // The exact statements in their order. An empty list is a check too: after refused access, for
    // one, the page must get no error.
    Strings pageErrors = {};
    size_t saved = 0;
};

// A banner on screen whose page is a web view of its own, in the default
// state unless a case says otherwise; the host writes the offers down.
class XAdViewCalendarTest : public ViewsTest {
protected:
    // The store is emptied first, so no access status or saved event comes over from another test.
    // An event without a start takes the main loop's time, so the clock has to stand at kNow
    // before an ad view reads an event.
    void SetUp() override {
        ViewsTest::SetUp();
        EventStore::reset();
        platform::RunLoop::main().useVirtualClock(kNow);
        // Copies the type and parameters, so a test can hand them back after the call has ended,
        // and returns hostAnswer as it is at that moment. It captures the fixture and must not be
        // called once that is gone.
        protocol->xAdViewShouldHandleClickToActionParameters = [this](XAdView*, unsigned type,
                                                                      const XClickToActionParameters& parameters) {
            offers.push_back({type, parameters});
            return hostAnswer;
        };
    }
    void TearDown() override {
        // The pool is waited for first because its jobs may post to the main loop; draining first
        // would miss what a job posts afterwards and let it run into the next test.
        platform::BackgroundExecutor::shared().waitIdle();
        platform::RunLoop::main().drain();
        EventStore::reset();
        ViewsTest::TearDown();
    }

    // A fresh banner in the given state, in the window's root view or in an
    // interstitial controller presented over the root one.
    void freshAdView(XMRAIDState state, bool interstitial) {
        // An editor or controller from an earlier case is dismissed before the ad view is
        // replaced; otherwise editorOnScreen could find the old one and report it for this case.
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false, nullptr);
        platform::RunLoop::main().drain();
        if (adView) adView->removeFromSuperview();
        adView = makeAdView();
        if (interstitial) {
            interstitialController = platform::ViewController::create();
            // Root now presents this controller, so an editor over the ad belongs one level
            // higher. That is how editorOnScreen tells an interstitial from a banner.
            root->presentViewController(interstitialController, false, nullptr);
            platform::RunLoop::main().drain();
            interstitialController->view()->addSubview(adView);
            adView->setPlacementType(XPlacementTypeInterstitial);
        } else {
            root->view()->addSubview(adView);
        }
        adView->setDelegate(protocol);
        page = platform::WebView::create();
        adView->setWebViewInstance(page);
        // The state is set straight on the emitter rather than by expanding the ad, so for the
        // expanded state the controller is presented by hand below.
        adView->eventEmitter()->setState(state, nullptr);
        offers.clear();
        if (state == XMRAIDStateExpanded) {
            root->presentViewController(adView->expandedViewController(), false, nullptr);
            platform::RunLoop::main().drain();
        }
    }

    // Makes the next access request take the wanted route. The two prompt values set nothing, so
    // after the reset the request waits until answer is called. Call this before the event is
    // handed to the ad view, and after the previous case is over, because the reset also drops
    // saved events.
    static void prepare(Access access) {
        EventStore::reset();
        if (access == Access::Granted) EventStore::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
        if (access == Access::Refused) EventStore::setAuthorizationStatus(platform::AuthorizationStatus::Denied);
        if (access == Access::NoRequest) EventStore::setAccessRequestSupported(false);
    }

    // The answer reaches the ad view, from wherever it comes.
    static void answer(Access access) {
        if (access == Access::PromptGranted || access == Access::PromptRefused) {
            // The join makes sure the user's answer has been given before the pool and the main
            // loop are emptied below.
            std::thread user([access] { EventStore::answerPendingAccessRequests(access == Access::PromptGranted); });
            user.join();
        }
        // The pool comes before the main loop: an answer given on the pool may leave the rest to
        // the main loop, and draining too early would leave the editor unpresented.
        platform::BackgroundExecutor::shared().waitIdle();
        platform::RunLoop::main().drain();
    }

    // Null when c is null, presents nothing or presents something else. The cast matters for root,
    // which in the interstitial and expanded cases presents a controller that is not the editor.
    static std::shared_ptr<EventEditViewController> editorOver(const std::shared_ptr<platform::ViewController>& c) {
        return c ? std::dynamic_pointer_cast<EventEditViewController>(c->presentedViewController()) : nullptr;
    }

    // Where the editor is on screen, and the editor.
    std::pair<std::string, std::shared_ptr<EventEditViewController>> editorOnScreen() {
        if (const auto editor = editorOver(root)) return {"root", editor};
        if (const auto editor = editorOver(interstitialController)) return {"interstitial", editor};
        // A case may have destroyed the ad view by now, and then there is no expanded controller
        // to ask.
        if (adView) {
            if (const auto editor = editorOver(adView->expandedViewController())) return {"expanded", editor};
        }
        return {"none", nullptr};
    }

    // Searching backwards from position 0 matches at the start alone, so a script that merely
    // contains the call is left out. The fixture holds the page itself, so this works after the ad
    // view is gone.
    Strings pageErrors() const {
        Strings errors;
        for (const std::string& statement : page->evaluatedScripts()) {
            if (statement.rfind("mraid.fireErrorEvent(", 0) == 0) errors.push_back(statement);
        }
        return errors;
    }

    struct Offer {
        unsigned actionType;
        XClickToActionParameters parameters;
    };
    std::shared_ptr<XAdViewDelegate> protocol = std::make_shared<XAdViewDelegate>();
    std::vector<Offer> offers;
    // freshAdView leaves this as it is, so a test that runs several cases sets it for each one.
    bool hostAnswer = true;
    std::shared_ptr<platform::WebView> page;
    std::shared_ptr<platform::ViewController> interstitialController;
};

// The page hears of unreadable text, a missing access request, a cancelled or deleted event and a
// failed save. Refused access, a loading or hidden ad and a view torn down or gone end quietly,
// with no editor and no error.
TEST_F(XAdViewCalendarTest, TheEventFromTheAdToTheCalendar) {
    // Without an end an event lasts 3600 seconds; without a start it begins at kNow, and a given
    // end is kept, so the row with an end alone runs from kNow to kNoon. A reminder text holding a
    // moment gives an absolute alarm: 09:45 is kTen - 900. Other text is read as milliseconds, so
    // "-900000" gives an offset of -900 seconds and "soon" gives 0. A reminder written as a JSON
    // number gives no alarm.
    const std::vector<Case> cases = {
        {.name = "no text", .event = std::nullopt, .asked = false, .presenter = "none",
         .pageErrors = {errorEvent("Unable to parse event data.")}},
        {.name = "not an object", .event = R"("Launch")", .asked = false, .presenter = "none",
         .pageErrors = {errorEvent("Unable to parse event data.")}},
        {.name = "an empty object", .event = "{}", .asked = false, .presenter = "none",
         .pageErrors = {errorEvent("Unable to parse event data.")}},
        {.name = "only a description", .event = R"({"description":"Launch"})",
         .shown = {"Launch", "", "", kNow, kNow + 3600, {}}},
        {.name = "no end", .event = R"({"start":"2015-06-01T10:00:00Z"})", .shown = {"", "", "", kTen, kTen + 3600, {}}},
        {.name = "an end but no start", .event = R"({"end":"2015-06-01T12:00:00Z"})",
         .shown = {"", "", "", kNow, kNoon, {}}},
        {.name = "members of other kinds count as missing",
         .event = R"({"description":5,"summary":true,"location":null,"start":1433152800,"end":{}})",
         .shown = {"", "", "", kNow, kNow + 3600, {}}},
        {.name = "a reminder at a moment",
         .event = R"({"start":"2015-06-01T10:00:00Z","reminder":"2015-06-01T09:45:00Z"})",
         .shown = {"", "", "", kTen, kTen + 3600, {CalendarAlarm::alarmWithAbsoluteDate(kTen - 900)}}},
        {.name = "a reminder in milliseconds", .event = R"({"start":"2015-06-01T10:00:00Z","reminder":"-900000"})",
         .shown = {"", "", "", kTen, kTen + 3600, {CalendarAlarm::alarmWithRelativeOffset(-900)}}},
        {.name = "a reminder text that is no number", .event = R"({"start":"2015-06-01T10:00:00Z","reminder":"soon"})",
         .shown = {"", "", "", kTen, kTen + 3600, {CalendarAlarm::alarmWithRelativeOffset(0)}}},
        {.name = "a reminder written as a number", .event = R"({"start":"2015-06-01T10:00:00Z","reminder":-900000})",
         .shown = {"", "", "", kTen, kTen + 3600, {}}},
        {.name = "the host declines, then runs what it was offered", .hostDeclines = true},
        {.name = "access refused before", .access = Access::Refused, .presenter = "none"},
        {.name = "access refused at the prompt", .access = Access::PromptRefused, .presenter = "none"},
        {.name = "no access request", .access = Access::NoRequest, .presenter = "none",
         .pageErrors = {errorEvent("Access denied.")}},
        {.name = "access granted at the prompt", .access = Access::PromptGranted},
        {.name = "expanded", .state = XMRAIDStateExpanded, .presenter = "expanded"},
        {.name = "resized", .state = XMRAIDStateResized},
        {.name = "loading", .state = XMRAIDStateLoading, .presenter = "none"},
        {.name = "hidden", .state = XMRAIDStateHidden, .presenter = "none"},
        {.name = "interstitial", .interstitial = true, .presenter = "interstitial"},
        {.name = "torn down before the answer", .access = Access::PromptGranted, .meanwhile = Meanwhile::TornDown,
         .presenter = "none"},
        {.name = "gone before the answer", .access = Access::PromptGranted, .meanwhile = Meanwhile::Destroyed,
         .presenter = "none"},
        {.name = "the user cancels", .user = User::Cancels, .pageErrors = {errorEvent("User canceled.")}},
        {.name = "the user deletes", .user = User::Deletes, .pageErrors = {errorEvent("User canceled.")}},
        {.name = "the user saves", .access = Access::PromptGranted, .user = User::Saves, .saved = 1},
        {.name = "the save fails", .user = User::SavesButItFails,
         .pageErrors = {errorEvent("The calendar is read only.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // editorOnScreen looks through this controller, so one left from an earlier row could
        // still answer for its old editor.
        interstitialController.reset();
        freshAdView(c.state, c.interstitial);
        prepare(c.access);
        hostAnswer = !c.hostDeclines;

        adView->createCalenderEvent(nullptr, c.event);
        // Both changes fall between request and answer, because these rows use a prompt, which
        // waits until answer runs. releaseMemory leaves the object alive; the other branch lets go
        // of the view in its superview and in the fixture.
        if (c.meanwhile == Meanwhile::TornDown) adView->releaseMemory();
        if (c.meanwhile == Meanwhile::Destroyed) {
            adView->removeFromSuperview();
            adView.reset();
        }
        answer(c.access);
        // Declining must leave no editor and no request waiting. The offered parameters then go
        // back through performClickToAction, which must show the usual editor without a second
        // offer, so the count of 1 checked below still holds.
        if (c.hostDeclines) {
            EXPECT_EQ(editorOnScreen().first, "none");
            EXPECT_EQ(EventStore::pendingAccessRequestCount(), 0u);
            ASSERT_EQ(offers.size(), 1u);
            adView->performClickToAction(offers[0].actionType, offers[0].parameters);
            answer(c.access);
        }

        ASSERT_EQ(offers.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(offers[0].actionType, XClickToActionTypeCalendar);
        }
        const auto [where, editor] = editorOnScreen();
        EXPECT_EQ(where, c.presenter);
        if (editor) {
            ASSERT_TRUE(editor->event());
            EXPECT_EQ(*editor->event(), c.shown);
        }

        // Set once the editor is up, so the failure falls on the save that follows. The error's
        // own text is what the page must then receive.
        if (c.user == User::SavesButItFails) {
            EventStore::failNextSave(platform::Error::make(platform::kEventErrorDomain, 7, "The calendar is read only."));
        }
        // User::Nothing has no entry, so rows where nobody touches the editor skip the step. A
        // failing save ends with the same action as a good one; the store makes the difference.
        const std::map<User, int> actions = {{User::Cancels, platform::kEventEditViewActionCanceled},
                                             {User::Deletes, platform::kEventEditViewActionDeleted},
                                             {User::Saves, platform::kEventEditViewActionSaved},
                                             {User::SavesButItFails, platform::kEventEditViewActionSaved}};
        if (const auto action = actions.find(c.user); action != actions.end()) {
            ASSERT_TRUE(editor);
            editor->completeWithAction(action->second);
            platform::RunLoop::main().drain();
            EXPECT_EQ(editorOnScreen().first, "none") << "the editor goes";
        }
        EXPECT_EQ(pageErrors(), c.pageErrors);
        ASSERT_EQ(EventStore::savedEvents().size(), c.saved);
        if (c.saved) {
            EXPECT_EQ(EventStore::savedEvents()[0], c.shown);
        }
    }
}

// The host hears dates as dates and the reminder of the kind the ad wrote;
// handed back unchanged, the same parameters show the same event.
TEST_F(XAdViewCalendarTest, TheHostIsOfferedDatesAndTheReminderAsRead) {
    freshAdView(XMRAIDStateDefault, false);
    EventStore::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    // Declining stops both events at the offer, so the two can be gathered and compared before one
    // of them is run.
    hostAnswer = false;
    adView->createCalendarEvent(R"({"description":"Launch","reminder":"-900000"})");
    adView->createCalendarEvent(R"({"start":"2015-06-01T10:00:00Z","reminder":-900000})");
    ASSERT_EQ(offers.size(), 2u);
    // Missing members are offered too, the texts as empty strings and the dates worked out from
    // the clock. The reminder is still in the ad's milliseconds.
    const XClickToActionParameters text = {
        {XParameterCalendarStartDate, Date{kNow}},     {XParameterCalendarEndDate, Date{kNow + 3600}},
        {XParameterCalendarDescription, "Launch"},     {XParameterCalendarLocation, ""},
        {XParameterCalendarSummary, ""},               {XParameterCalendarReminder, "-900000"},
    };
    EXPECT_EQ(offers[0].parameters, text);
    const XClickToActionParameters number = {
        {XParameterCalendarStartDate, Date{kTen}},
        {XParameterCalendarEndDate, Date{kTen + 3600}},
        {XParameterCalendarDescription, ""},
        {XParameterCalendarLocation, ""},
        {XParameterCalendarSummary, ""},
        {XParameterCalendarReminder, XClickToActionValue::fromReadValue(nlohmann::json(-900000.0))},
    };
    EXPECT_EQ(offers[1].parameters, number);

    // Later, with the clock moved on: the dates offered stand.
    platform::RunLoop::main().advance(600);
    // The clock stands at kNow + 600, yet the event must start at kNow, so the run takes the
    // offered dates instead of working them out again. The text "-900000" now becomes an alarm 900
    // seconds ahead of the start.
    adView->performClickToAction(XClickToActionTypeCalendar, offers[0].parameters);
    answer(Access::Granted);
    const auto [where, editor] = editorOnScreen();
    ASSERT_TRUE(editor);
    EXPECT_EQ(*editor->event(), (CalendarEvent{"Launch", "", "", kNow, kNow + 3600,
                                               {CalendarAlarm::alarmWithRelativeOffset(-900)}}));
}

// A host that builds the parameters itself may leave any of them out.
TEST_F(XAdViewCalendarTest, ARunWithoutDatesStartsNowAndLastsAnHour) {
    freshAdView(XMRAIDStateDefault, false);
    EventStore::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    // A start given as text is not a date and counts as left out: the event starts at kNow, not at
    // kTen.
    adView->performClickToAction(XClickToActionTypeCalendar, {{XParameterCalendarStartDate, "2015-06-01T10:00:00Z"}});
    answer(Access::Granted);
    const auto [where, editor] = editorOnScreen();
    ASSERT_TRUE(editor);
    EXPECT_EQ(*editor->event(), (CalendarEvent{"", "", "", kNow, kNow + 3600, {}}));
    EXPECT_TRUE(offers.empty()) << "the host is not asked again";
}

}  // namespace
}  // namespace brontalzel::test
