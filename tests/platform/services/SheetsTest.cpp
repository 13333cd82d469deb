/*
 * Drives the store, message, mail and event sheets from creation through a simulated user answer
 * to the delegate callback. The fixture supplies a visible window whose root controller does the
 * presenting; a test hangs a delegate made of assignable functions on its sheet and then calls the
 * finish method that stands for the user's tap. Presentation, dismissal and product loads are
 * checked after the main run loop has been drained. The tests own the delegates, so a delegate
 * must be kept in a local for as long as it should answer.
 */
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/services/EventEditViewController.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/services/ServicesTest.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Window.h"

namespace brontalzel::platform {
namespace {

// A host screen that presents the sheets, as the ad view's controller does.
class SheetsTest : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        window = Window::create();
        host = ViewController::create();
        // The host becomes the root of a visible window before a test runs, so present() starts
        // from a controller that is on screen.
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The fixture lets go of its controller and window before the base teardown resets the
        // application's window state.
        host.reset();
        window.reset();
        ServicesTest::TearDown();
    }

    // The drain runs whatever is queued on the main loop, including a product load started
    // earlier. A failed ASSERT leaves only this helper, not the calling test, which would carry on
    // with its next line.
    void present(const std::shared_ptr<ViewController>& sheet) {
        host->presentViewController(sheet, true, {});
        RunLoop::main().drain();
        ASSERT_EQ(sheet, host->presentedViewController());
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> host;
};

TEST_F(SheetsTest, StoreSheetLoadsTheItemAndItsDoneReachesTheDelegate) {
    auto sheet = StoreProductViewController::create();
    // One entry per callback, so the size check also catches a load that answers twice.
    std::vector<std::pair<bool, std::optional<Error>>> loads;
    sheet->loadProductWithParameters({{kStoreProductParameterITunesItemIdentifier, 12345}},
                                     [&](bool loaded, std::optional<Error> error) { loads.emplace_back(loaded, error); });
    EXPECT_EQ(12345, sheet->productIdentifier());
    EXPECT_TRUE(loads.empty()) << "the load answers on the main loop";

    std::vector<std::shared_ptr<StoreProductViewController>> finished;
    auto delegate = std::make_shared<StoreProductViewControllerDelegate>();
    delegate->productViewControllerDidFinish = [&](const std::shared_ptr<StoreProductViewController>& done) {
        finished.push_back(done);
        // Dismissal is asked of the presented sheet itself here, not of the host; the host must
        // still end up presenting nothing.
        done->dismissViewControllerAnimated(true, {});
    };
    sheet->setDelegate(delegate);
    present(sheet);
    // No drain of its own is needed: the one inside present() has already delivered the load's
    // answer.
    ASSERT_EQ(1u, loads.size());
    EXPECT_TRUE(loads[0].first);
    EXPECT_TRUE(sheet->isProductLoaded());

    sheet->finish();
    RunLoop::main().drain();
    EXPECT_EQ(std::vector<std::shared_ptr<StoreProductViewController>>{sheet}, finished);
    EXPECT_EQ(nullptr, host->presentedViewController());
}

TEST_F(SheetsTest, StoreSheetWithoutAnItemFailsAndAnOlderLoadIsDropped) {
    auto sheet = StoreProductViewController::create();
    // Both loads are started before the loop is drained, so the first is still waiting when the
    // second replaces it. Its callback must then stay silent rather than report a failure.
    int olderAnswers = 0;
    sheet->loadProductWithParameters({{kStoreProductParameterITunesItemIdentifier, 1}},
                                     [&](bool, std::optional<Error>) { ++olderAnswers; });
    std::optional<Error> failure;
    // Starts as true so that the later EXPECT_FALSE proves the callback ran and passed false.
    bool loaded = true;
    sheet->loadProductWithParameters({{"other", 7}}, [&](bool ok, std::optional<Error> error) {
        loaded = ok;
        failure = error;
    });
    RunLoop::main().drain();
    EXPECT_EQ(0, olderAnswers);
    EXPECT_FALSE(loaded);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(kStoreErrorDomain, failure->domain);
    EXPECT_EQ(kStoreErrorProductNotAvailable, failure->code);
    // The first load asked for item 1; the failed second one must not leave that number behind.
    EXPECT_FALSE(sheet->productIdentifier().has_value());
    // No delegate: Done changes nothing.
    sheet->finish();
}

TEST_F(SheetsTest, MessageSheetReportsTheUsersResult) {
    EXPECT_TRUE(MessageComposeViewController::canSendText());
    MessageComposeViewController::setCanSendText(false);
    EXPECT_FALSE(MessageComposeViewController::canSendText());
    // Sending is switched back on before the sheet is created, so the rest of the test runs with
    // texting available.
    MessageComposeViewController::setCanSendText(true);

    auto sheet = MessageComposeViewController::create();
    // The empty recipient only has to be accepted; what becomes of it is not checked.
    sheet->setRecipients({"5551234", "", "5559876"});
    sheet->setBody("see you");
    std::vector<int> results;
    auto delegate = std::make_shared<MessageComposeViewControllerDelegate>();
    delegate->messageComposeViewControllerDidFinishWithResult =
        [&](const std::shared_ptr<MessageComposeViewController>& done, int result) {
            EXPECT_EQ(sheet, done);
            results.push_back(result);
            // This delegate dismisses through the host, the other route to the same end as the
            // store sheet's own dismiss call.
            host->dismissViewControllerAnimated(true, {});
        };
    sheet->setMessageComposeDelegate(delegate);
    present(sheet);
    sheet->finishWithResult(kMessageComposeResultSent);
    RunLoop::main().drain();
    EXPECT_EQ(std::vector<int>{kMessageComposeResultSent}, results);
    EXPECT_EQ(nullptr, host->presentedViewController());

    // A delegate that is gone hears nothing.
    delegate.reset();
    // The test held the delegate's only lasting reference, so the sheet must cope with its loss.
    // The count stays at 1 although a second result is reported.
    sheet->finishWithResult(kMessageComposeResultCancelled);
    EXPECT_EQ(1u, results.size());
}

TEST_F(SheetsTest, MailSheetExistsOnlyWhereMailCanBeSent) {
    MailComposeViewController::setCanSendMail(false);
    EXPECT_FALSE(MailComposeViewController::canSendMail());
    // Without mail the factory yields null instead of a sheet, so callers have to check the
    // pointer before they set a delegate or present.
    EXPECT_EQ(nullptr, MailComposeViewController::create());

    MailComposeViewController::setCanSendMail(true);
    auto sheet = MailComposeViewController::create();
    ASSERT_NE(nullptr, sheet);
    std::vector<std::pair<int, std::optional<Error>>> results;
    auto delegate = std::make_shared<MailComposeViewControllerDelegate>();
    delegate->mailComposeControllerDidFinishWithResultError =
        [&](const std::shared_ptr<MailComposeViewController>&, int result, const std::optional<Error>& error) {
            results.emplace_back(result, error);
        };
    sheet->setMailComposeDelegate(delegate);
    // The sheet is never presented and the loop is not drained: the results are expected to arrive
    // inside the call itself, one for each finish.
    sheet->finishWithResult(kMailComposeResultFailed, Error::make("MFMailComposeErrorDomain", 1, "The message could not be sent."));
    sheet->finishWithResult(kMailComposeResultSaved);
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(kMailComposeResultFailed, results[0].first);
    EXPECT_EQ("The message could not be sent.", results[0].second->localizedDescription);
    EXPECT_EQ(kMailComposeResultSaved, results[1].first);
    // Finishing without an error argument must reach the delegate as an empty optional, not as the
    // error from the call before.
    EXPECT_FALSE(results[1].second.has_value());
}

TEST_F(SheetsTest, EventEditorLeavesSavingToItsDelegate) {
    // Access is granted up front because the delegate below expects saveEvent() to return no
    // error.
    EventStore::setAuthorizationStatus(AuthorizationStatus::Authorized);
    auto store = EventStore::create();
    auto event = store->newEvent();
    event->title = "Launch";
    event->startDate = 100;
    event->endDate = 3700;

    // With no delegate set, even the Saved action stores nothing; the editor only reports the
    // choice.
    auto unattended = EventEditViewController::create(store, event);
    unattended->completeWithAction(kEventEditViewActionSaved);
    EXPECT_TRUE(EventStore::savedEvents().empty());

    auto editor = EventEditViewController::create(store, event);
    std::vector<int> actions;
    auto delegate = std::make_shared<EventEditViewDelegate>();
    delegate->eventEditViewControllerDidCompleteWithAction =
        [&](const std::shared_ptr<EventEditViewController>& done, int action) {
            actions.push_back(action);
            if (action == kEventEditViewActionSaved) {
                // Store and event are both taken from the editor, so what gets saved is the event
                // as edited there.
                EXPECT_EQ(std::nullopt, done->eventStore()->saveEvent(done->event(), EventSpan::ThisEvent));
            }
            done->dismissViewControllerAnimated(true, {});
        };
    editor->setEditViewDelegate(delegate);
    present(editor);
    // Changed after presentation and before completion, so finding "Hall 2" among the saved events
    // proves the edit went through the editor's event.
    editor->event()->location = "Hall 2";  // the user's edit
    editor->completeWithAction(kEventEditViewActionSaved);
    RunLoop::main().drain();

    EXPECT_EQ(std::vector<int>{kEventEditViewActionSaved}, actions);
    // Exactly one event: neither the unattended editor nor the presented one may have saved a copy
    // besides the delegate's.
    ASSERT_EQ(1u, EventStore::savedEvents().size());
    EXPECT_EQ("Hall 2", EventStore::savedEvents()[0].location);
    EXPECT_EQ(nullptr, host->presentedViewController());
}

}  // namespace
}  // namespace brontalzel::platform
