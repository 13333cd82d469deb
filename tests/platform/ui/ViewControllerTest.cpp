/*
 * Follows view controllers through loading, presentation, dismissal, rotation, memory warnings and
 * parenthood. A recording controller writes its hooks into a log shared with the test, so the
 * order of calls across several controllers can be compared as one list. The fixture shows a root
 * controller in a key window and empties the log before the test body starts. Presenting and
 * dismissing change some state at once and finish on the main run loop, so tests check the state
 * in between, drain the loop, and then check the outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "UiTest.h"

namespace brontalzel::platform {
namespace {

using test::UiTest;

// Logs its hooks and answers the rotation questions as told.
class RecordingController : public ViewController {
public:
    // The log is borrowed and must outlive the controller; a null log switches recording off. It
    // is attached after construction, so hooks fired by a constructor would leave no entry.
    static std::shared_ptr<RecordingController> create(std::vector<std::string>* log, std::string name) {
        auto c = std::shared_ptr<RecordingController>(new RecordingController());
        c->log_ = log;
        c->name_ = std::move(name);
        return c;
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }
    void didReceiveMemoryWarning() override { note("didReceiveMemoryWarning"); }
    // Both rotation questions are logged and give the same answer, so the log alone reveals which
    // of them was asked.
    bool shouldAutorotate() override {
        note("shouldAutorotate");
        return autorotate;
    }
    // Deliberately absent from the log: the expected lists do not count how often the mask or the
    // preferred orientation is read.
    unsigned supportedInterfaceOrientations() override { return mask; }
    int preferredInterfaceOrientationForPresentation() override {
        // Zero stands for no preference and falls back to the base class.
        return preferred ? preferred : ViewController::preferredInterfaceOrientationForPresentation();
    }
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        note("shouldAutorotateTo " + std::to_string(o));
        return autorotate;
    }
    void didRotateFromInterfaceOrientation(int from) override { note("didRotateFrom " + std::to_string(from)); }

    bool autorotate = true;
    unsigned mask = kInterfaceOrientationMaskAll;
    int preferred = 0;

private:
    // Entries have the form name.hook, such as sheet.viewDidLoad, which keeps controllers apart in
    // a shared log.
    void note(const std::string& what) {
        if (log_) log_->push_back(name_ + "." + what);
    }
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

// Supplies a root controller already on screen. Tests that add controllers of their own can hand
// them the same log to get one interleaved sequence.
class ViewControllerTest : public UiTest {
protected:
    // The base set-up must come first, because it resets the UI state in which the window is then
    // created. Clearing the log last drops what showing the window recorded.
    void SetUp() override {
        UiTest::SetUp();
        root = RecordingController::create(&log, "root");
        window = makeKeyWindow(root);
        log.clear();
    }
    // Declared before the controller and the window, so it is destroyed after them and a late hook
    // still finds a live log.
    std::vector<std::string> log;
    std::shared_ptr<RecordingController> root;
    std::shared_ptr<Window> window;
};

TEST_F(ViewControllerTest, TheViewLoadsOnFirstUseOnly) {
    std::vector<std::string> own;
    auto c = RecordingController::create(&own, "c");
    EXPECT_FALSE(c->isViewLoaded());
    auto v = c->view();
    EXPECT_EQ(c->view(), v);
    // Two calls to view() leave a single entry: the second returns the view that is already there.
    EXPECT_EQ(own, std::vector<std::string>{"c.viewDidLoad"});
}

TEST_F(ViewControllerTest, PresentingPutsTheViewOnScreenAtOnceAndCompletesOnTheLoop) {
    auto sheet = RecordingController::create(&log, "sheet");
    bool completed = false;
    // The completion captures locals by reference, so the loop has to be drained before the test
    // returns.
    root->presentViewController(sheet, true, [&] {
        log.push_back("completion");
        completed = true;
    });

    // These checks come before the drain and describe the middle of the transition: the sheet is
    // in the window and linked to its presenter, but the completion has not run.
    EXPECT_EQ(sheet->view()->superview(), window);
    EXPECT_EQ(sheet->view()->frame(), window->bounds());
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), root);
    EXPECT_TRUE(sheet->isBeingPresented());
    EXPECT_FALSE(completed);

    RunLoop::main().drain();
    // The sheet loads its view after the presenter has been told it will disappear, and the
    // presenter's final hook follows the sheet's. Presenting itself triggers the load; the checks
    // above find the view ready.
    const std::vector<std::string> expected = {"root.viewWillDisappear", "sheet.viewDidLoad", "sheet.viewWillAppear",
                                               "sheet.viewDidAppear",    "root.viewDidDisappear", "completion"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(sheet->isBeingPresented());
}

TEST_F(ViewControllerTest, APresenterThatAlreadyPresentsRefusesAndLogs) {
    root->presentViewController(ViewController::create(), false, nullptr);
    auto second = ViewController::create();
    bool completed = false;
    // The first presentation has not been drained yet, so the refusal already applies while it is
    // still under way.
    root->presentViewController(second, false, [&] { completed = true; });
    RunLoop::main().drain();
    EXPECT_FALSE(completed);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    // A refused controller stays untouched: it gets no presenter, its view is not loaded and its
    // completion is dropped.
    EXPECT_FALSE(second->isViewLoaded());
    EXPECT_FALSE(systemLines().empty());
}

TEST_F(ViewControllerTest, APresenterOutsideAnyWindowRefuses) {
    auto loose = ViewController::create();
    auto sheet = ViewController::create();
    // The presenter was never put into a window, so there is nowhere to show the sheet. The
    // refusal leaves a system log line and no link between the two.
    loose->presentViewController(sheet, false, nullptr);
    EXPECT_EQ(loose->presentedViewController(), nullptr);
    EXPECT_FALSE(systemLines().empty());
}

TEST_F(ViewControllerTest, DismissalRemovesTheViewAndRunsTheCompletionOnTheLoop) {
    auto sheet = RecordingController::create(&log, "sheet");
    root->presentViewController(sheet, true, nullptr);
    // Finish the presentation first, so that the log cleared next holds nothing but the dismissal.
    RunLoop::main().drain();
    log.clear();

    bool completed = false;
    sheet->dismissViewControllerAnimated(true, [&] {
        log.push_back("completion");
        completed = true;
    });
    EXPECT_TRUE(sheet->isBeingDismissed());
    EXPECT_EQ(sheet->view()->superview(), window);  // still there during the transition
    EXPECT_FALSE(completed);

    RunLoop::main().drain();
    // The hooks interleave: both controllers hear that the change is coming, with the leaving one
    // first, before either hears that it is done.
    const std::vector<std::string> expected = {"sheet.viewWillDisappear", "root.viewWillAppear", "sheet.viewDidDisappear",
                                               "root.viewDidAppear", "completion"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(sheet->isBeingDismissed());
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
}

TEST_F(ViewControllerTest, WhoDismissesWhat) {
    // The presenter dismisses what it presents.
    auto sheet = ViewController::create();
    // Here root receives the dismissal call although the sheet is what leaves.
    root->presentViewController(sheet, false, nullptr);
    RunLoop::main().drain();
    root->dismissViewControllerAnimated(false, nullptr);
    RunLoop::main().drain();
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // A controller neither presenting nor presented does nothing, and its completion never runs.
    bool completed = false;
    root->dismissViewControllerAnimated(true, [&] { completed = true; });
    RunLoop::main().drain();
    EXPECT_FALSE(completed);

    // Dismissing the middle of a chain takes everything above it along, with one completion.
    auto middle = ViewController::create();
    auto top = ViewController::create();
    root->presentViewController(middle, false, nullptr);
    middle->presentViewController(top, false, nullptr);
    RunLoop::main().drain();
    int completions = 0;
    // The middle controller both presents and is presented. What it presents takes precedence, so
    // top goes and middle stays under root.
    middle->dismissViewControllerAnimated(false, [&] { ++completions; });  // dismisses top only
    RunLoop::main().drain();
    EXPECT_EQ(middle->presentedViewController(), nullptr);
    EXPECT_EQ(root->presentedViewController(), middle);
    // Builds the chain again for the second half. One completion has been counted so far.
    middle->presentViewController(top, false, nullptr);
    RunLoop::main().drain();
    root->dismissViewControllerAnimated(false, [&] { ++completions; });
    // Root's call has just started taking middle away. This one is dropped together with its
    // completion, so the count ends at 1 + 1 = 2.
    middle->dismissViewControllerAnimated(false, [&] { ++completions; });  // already leaving: ignored
    RunLoop::main().drain();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(top->view()->superview(), nullptr);
    EXPECT_EQ(middle->view()->superview(), nullptr);
}

TEST_F(ViewControllerTest, AControllerCanLeaveAndComeBackFromItsDismissalCompletion) {
    auto sheet = ViewController::create();
    root->presentViewController(sheet, false, nullptr);
    RunLoop::main().drain();
    std::weak_ptr<ViewController> weakSheet = sheet;
    // The callback holds the sheet weakly, so a sheet that stores its own dismissal callback would
    // not keep itself alive. The presenter is captured by value. Presenting again works only if
    // the old link is already cleared when the completion runs, as a presenter that still presents
    // would refuse.
    sheet->dismissViewControllerAnimated(false, [presenter = root, weakSheet] {
        if (auto s = weakSheet.lock()) presenter->presentViewController(s, false, nullptr);
    });
    RunLoop::main().drain();
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_EQ(sheet->view()->superview(), window);
}

TEST_F(ViewControllerTest, APresentedControllerThatNeedsLandscapeTurnsTheInterface) {
    auto sheet = RecordingController::create(&log, "sheet");
    sheet->mask = kInterfaceOrientationMaskLandscape;
    sheet->preferred = kInterfaceOrientationLandscapeLeft;
    root->presentViewController(sheet, false, nullptr);
    // Checked without draining the loop: the interface turns within the presenting call.
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), kInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(sheet->interfaceOrientation(), kInterfaceOrientationLandscapeLeft);
    // The bounds are in the sheet's own turned coordinates, so width and height swap. The frame is
    // in the window's coordinates and still matches the window.
    EXPECT_EQ(sheet->view()->bounds().size, (Size{window->bounds().height(), window->bounds().width()}));
    EXPECT_EQ(sheet->view()->frame(), window->bounds());

    // The controller shown again cannot stay in landscape: the interface turns back.
    root->mask = kInterfaceOrientationMaskPortrait;
    // The mask of the returning controller was narrowed beforehand, so landscape is no longer open
    // to it and portrait is forced.
    sheet->dismissViewControllerAnimated(false, nullptr);
    RunLoop::main().drain();
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), kInterfaceOrientationPortrait);
    EXPECT_EQ(root->view()->bounds().size, window->bounds().size);
}

TEST_F(ViewControllerTest, TurningTheDeviceAsksTheTopController) {
    auto sheet = RecordingController::create(&log, "sheet");
    root->presentViewController(sheet, false, nullptr);
    RunLoop::main().drain();
    log.clear();

    sheet->autorotate = false;
    // A refusal stops the turn after one question. Root is not asked, as the sheet covers it.
    Device::currentDevice().setOrientation(kDeviceOrientationLandscapeLeft);
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), kInterfaceOrientationPortrait);
    EXPECT_EQ(log, std::vector<std::string>{"sheet.shouldAutorotate"});

    log.clear();
    sheet->autorotate = true;
    // The interface is still in portrait, so this step adds no entry. The turn that follows then
    // starts from an upright device.
    Device::currentDevice().setOrientation(kDeviceOrientationPortrait);
    // Device and interface landscape are named from opposite sides: turning the device right gives
    // interface landscape left.
    Device::currentDevice().setOrientation(kDeviceOrientationLandscapeRight);
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), kInterfaceOrientationLandscapeLeft);
    // Only the top controller decides, but the presenter beneath it is told as well, and first.
    // The 1 is the portrait orientation being left.
    const std::vector<std::string> expected = {"sheet.shouldAutorotate", "root.didRotateFrom 1", "sheet.didRotateFrom 1"};
    EXPECT_EQ(log, expected);

    // A mask without the orientation refuses as well.
    sheet->mask = kInterfaceOrientationMaskLandscape;
    // Autorotation is still allowed here, so the landscape-only mask alone keeps the interface
    // from returning to portrait.
    Device::currentDevice().setOrientation(kDeviceOrientationPortrait);
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), kInterfaceOrientationLandscapeLeft);
}

TEST_F(ViewControllerTest, OlderSystemsAskThePerOrientationQuestion) {
    // With this system version the controller is asked about one concrete orientation instead of
    // the general question. Device landscape left arrives as interface orientation 3.
    Device::currentDevice().setSystemVersion("5.1");
    Device::currentDevice().setOrientation(kDeviceOrientationLandscapeLeft);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(log, (std::vector<std::string>{"root.shouldAutorotateTo 3", "root.didRotateFrom 1"}));
}

TEST_F(ViewControllerTest, MemoryWarningsReachLiveControllersBeforeTheNotification) {
    auto other = RecordingController::create(&log, "other");
    {
        // Destroyed at the end of this block, before the warning. Its absence from the expected
        // list shows that the delivery neither keeps controllers alive nor reaches dead ones.
        auto gone = RecordingController::create(&log, "gone");
    }
    NotificationCenter::defaultCenter().addObserver(this, kApplicationDidReceiveMemoryWarningNotification, nullptr,
                                                    [&](const Notification&) { log.push_back("notification"); });
    Application::sharedApplication().simulateMemoryWarning();
    // Live controllers appear in order of creation, and the notification comes after the last of
    // them.
    const std::vector<std::string> expected = {"root.didReceiveMemoryWarning", "other.didReceiveMemoryWarning",
                                               "notification"};
    EXPECT_EQ(log, expected);
}

TEST_F(ViewControllerTest, ChildrenKnowTheirParent) {
    auto child = ViewController::create();
    root->addChildViewController(child);
    EXPECT_EQ(child->parentViewController(), root);
    ASSERT_EQ(root->childViewControllers().size(), 1u);
    // Removal starts from the child, yet both ends must be cleared: the child's parent link and
    // the parent's list.
    child->removeFromParentViewController();
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_TRUE(root->childViewControllers().empty());
}

}  // namespace
}  // namespace brontalzel::platform
