/*
 * Covers the view tree: attaching and detaching, autoresizing, coordinate conversion, the
 * responder chain, lookup by type and the delivery of taps. A recording view logs its hooks
 * together with whether its superview still listed it, which lets tests check the order of steps
 * inside a move. Logs are usually cleared after the tree is built, leaving just the step under
 * test. Geometry cases use hand-computed rectangles, mainly in a 320 x 480 window or parent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "UiTest.h"

namespace brontalzel::platform {
namespace {

using test::UiTest;

// Writes every hook it receives, with what the tree looked like at that moment.
class RecordingView : public View {
public:
    // The constructor is private, so this is the way to make one. The hooks write through the log
    // pointer without a check: it must not be null and must outlive the view.
    static std::shared_ptr<RecordingView> create(std::vector<std::string>* log, std::string name) {
        auto view = std::shared_ptr<RecordingView>(new RecordingView());
        view->log_ = log;
        view->name_ = std::move(name);
        return view;
    }
    // Having a superview and being in its subview list are tested separately, since a removal
    // could undo them at different moments. The entry says attached=1 only when both hold, and it
    // is written before the test's callback can change the tree.
    void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) override {
        auto current = superview();
        const bool stillListed = current && std::find(current->subviews().begin(), current->subviews().end(),
                                                      sharedView()) != current->subviews().end();
        log_->push_back(name_ + ".willMoveToSuperview(" + (newSuperview ? "view" : "nil") + ") attached=" +
                        (stillListed ? "1" : "0"));
        if (onWillMove) onWillMove(newSuperview);
    }
    void didMoveToSuperview() override { log_->push_back(name_ + ".didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<Window>& w) override {
        log_->push_back(name_ + ".willMoveToWindow(" + (w ? "window" : "nil") + ")");
    }
    void didMoveToWindow() override { log_->push_back(name_ + ".didMoveToWindow"); }
    // Records the pass without calling the base class, so counting these entries counts layouts.
    void layoutSubviews() override { log_->push_back(name_ + ".layoutSubviews"); }

    // Left empty unless a test wants to act in the middle of a move. It receives the new
    // superview, or null on removal.
    std::function<void(const std::shared_ptr<View>&)> onWillMove;

private:
    RecordingView() : View(Rect()) {}
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

class ViewTest : public UiTest {};

TEST_F(ViewTest, WillMoveToSuperviewRunsBeforeTheViewIsDetached) {
    std::vector<std::string> log;
    auto window = Window::create(Rect(0, 0, 320, 480));
    auto child = RecordingView::create(&log, "child");
    window->addSubview(child);
    log.clear();

    child->removeFromSuperview();

    // The first entry shows that the hook still sees the old tree. Both superview and window
    // announcements precede the first did-hook.
    const std::vector<std::string> expected = {
        "child.willMoveToSuperview(nil) attached=1",
        "child.willMoveToWindow(nil)",
        "child.didMoveToSuperview",
        "child.didMoveToWindow",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_TRUE(window->subviews().empty());
}

TEST_F(ViewTest, AHookThatRemovesTheViewItselfEndsTheRemovalOnce) {
    std::vector<std::string> log;
    auto parent = View::create(Rect(0, 0, 100, 100));
    auto child = RecordingView::create(&log, "child");
    parent->addSubview(child);
    // The callback is stored inside the child, so it refers to the child by reference; a shared
    // pointer captured by value would form a cycle that never frees the view.
    child->onWillMove = [&](const std::shared_ptr<View>& next) {
        if (!next) child->removeFromSuperview();  // re-entrant, as a teardown may do
    };
    child->removeFromSuperview();
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_TRUE(parent->subviews().empty());
    // Removal is entered again from its own hook, yet the did-hook may report it once. The log was
    // not cleared, so the entry from adding counts too: 1 + 1 = 2.
    EXPECT_EQ(std::count(log.begin(), log.end(), "child.didMoveToSuperview"), 2);  // add, then one removal
}

TEST_F(ViewTest, AddingReparentsAndAReaddedViewComesToTheFront) {
    auto first = View::create();
    auto second = View::create();
    auto a = View::create();
    auto b = View::create();
    first->addSubview(a);
    first->addSubview(b);
    // Adding a present subview again must not list it twice. It moves to the end of the list,
    // which is the front of the drawing order.
    first->addSubview(a);
    ASSERT_EQ(first->subviews().size(), 2u);
    EXPECT_EQ(first->subviews().back(), a);

    second->addSubview(a);
    EXPECT_EQ(a->superview(), second);
    EXPECT_EQ(first->subviews(), std::vector<std::shared_ptr<View>>{b});

    // A view cannot become a subview of itself or of its own descendant.
    a->addSubview(second);
    a->addSubview(a);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(second->superview(), nullptr);
}

TEST_F(ViewTest, MovingIntoAWindowTellsTheWholeSubtree) {
    std::vector<std::string> log;
    auto window = Window::create(Rect(0, 0, 320, 480));
    auto outer = RecordingView::create(&log, "outer");
    auto inner = RecordingView::create(&log, "inner");
    // The pair is joined while outside any window. The window entries for the inner view can then
    // come only from moving the outer one.
    outer->addSubview(inner);
    log.clear();
    window->addSubview(outer);
    EXPECT_EQ(inner->window(), window);
    EXPECT_NE(std::find(log.begin(), log.end(), "inner.willMoveToWindow(window)"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "inner.didMoveToWindow"), log.end());
}

TEST_F(ViewTest, SubviewsOfADestroyedViewAreToldTheyLeft) {
    std::vector<std::string> log;
    auto child = RecordingView::create(&log, "child");
    {
        // The block holds the parent's owning pointer, so leaving it destroys the parent while the
        // test keeps the child alive.
        auto parent = View::create(Rect(0, 0, 10, 10));
        parent->addSubview(child);
        log.clear();
    }
    EXPECT_EQ(child->superview(), nullptr);
    ASSERT_FALSE(log.empty());
    // Unlike an ordinary removal this reports attached=0: during destruction the child no longer
    // finds itself in a superview's list.
    EXPECT_EQ(log.front(), "child.willMoveToSuperview(nil) attached=0");
}

struct AutoresizeCase {
    unsigned mask;
    Rect before;
    Rect after;  // superview 320x480 -> 480x320
};

TEST_F(ViewTest, AutoresizingMasksShareTheChangeAmongFlexibleParts) {
    // The parent gains 160 in width and loses 160 in height. A flexible left margin alone takes
    // the whole gain, 280 + 160 = 440, and a flexible top margin the whole loss, 436 - 160 = 276.
    // Two equal side margins of 110 take 80 each, so x becomes 190. With mask 63 everything may
    // flex, but margins of zero stay zero and the size takes the full change.
    const AutoresizeCase cases[] = {
        {kViewAutoresizingNone, {10, 10, 100, 50}, {10, 10, 100, 50}},
        {kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight, {0, 0, 320, 480}, {0, 0, 480, 320}},
        {kViewAutoresizingFlexibleLeftMargin | kViewAutoresizingFlexibleBottomMargin,  // 33: stays top-right
         {280, 8, 40, 40}, {440, 8, 40, 40}},
        {kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleTopMargin,  // 10: a bottom toolbar
         {0, 436, 320, 44}, {0, 276, 480, 44}},
        {kViewAutoresizingFlexibleLeftMargin | kViewAutoresizingFlexibleRightMargin,  // centred horizontally
         {110, 0, 100, 10}, {190, 0, 100, 10}},
        {63, {0, 0, 320, 480}, {0, 0, 480, 320}},
    };
    for (const auto& c : cases) {
        auto parent = View::create(Rect(0, 0, 320, 480));
        auto child = View::create(c.before);
        child->setAutoresizingMask(c.mask);
        // The child must be attached with its mask set before the parent is resized, because the
        // resize is what adjusts it.
        parent->addSubview(child);
        parent->setFrame(Rect(0, 0, 480, 320));
        EXPECT_EQ(child->frame(), c.after) << "mask " << c.mask;
    }
}

TEST_F(ViewTest, AutoresizingIsSkippedWhenTheSuperviewDoesNotResizeSubviews) {
    auto parent = View::create(Rect(0, 0, 320, 480));
    parent->setAutoresizesSubviews(false);
    auto child = View::create(Rect(0, 0, 320, 480));
    child->setAutoresizingMask(kViewAutoresizingFlexibleWidth);
    parent->addSubview(child);
    parent->setFrame(Rect(0, 0, 480, 480));
    // Its mask would have widened the child to 480 had the parent not opted out.
    EXPECT_EQ(child->frame().width(), 320);
}

TEST_F(ViewTest, ResizingLaysOutOnlyWhenTheSizeChanges) {
    std::vector<std::string> log;
    auto view = RecordingView::create(&log, "v");
    view->setFrame(Rect(0, 0, 10, 10));
    // Only the origin moves here, so the single layout stems from the earlier change from 0 x 0 to
    // 10 x 10.
    view->setFrame(Rect(5, 5, 10, 10));
    EXPECT_EQ(std::count(log.begin(), log.end(), "v.layoutSubviews"), 1);
}

TEST_F(ViewTest, ConversionFollowsOriginsBoundsAndWindows) {
    auto window = Window::create(Rect(0, 0, 320, 480));
    auto container = View::create(Rect(10, 20, 200, 200));
    auto inner = View::create(Rect(5, 5, 50, 50));
    window->addSubview(container);
    container->addSubview(inner);

    // Origins add up on the way out: 10 + 5 = 15 and 20 + 5 = 25. The window itself starts at zero
    // and adds nothing.
    EXPECT_EQ(inner->convertRectToView(inner->bounds(), nullptr), Rect(15, 25, 50, 50));
    EXPECT_EQ(inner->convertPointToView(Point{0, 0}, window.get()), (Point{15, 25}));
    // The opposite direction subtracts the same origins, which brings (15, 25) back to (0, 0).
    EXPECT_EQ(window->convertRectToView(Rect(15, 25, 1, 1), inner.get()), Rect(0, 0, 1, 1));
    EXPECT_EQ(container->convertRectFromView(Rect(0, 0, 1, 1), inner.get()), Rect(5, 5, 1, 1));

    // A scrolled container (bounds origin moved) shifts what it shows.
    container->setBounds(Rect(0, 10, 200, 200));
    EXPECT_EQ(inner->convertPointToView(Point{0, 0}, nullptr), (Point{15, 15}));

    // Between two windows, through the screen.
    auto other = Window::create(Rect(100, 0, 100, 100));
    // The other window starts at x = 100, which gives 15 - 100 = -85. Points outside the target
    // are not clamped.
    EXPECT_EQ(inner->convertPointToView(Point{0, 0}, other.get()), (Point{-85, 15}));
}

TEST_F(ViewTest, ATurnedViewConvertsThroughItsRotation) {
    auto window = Window::create(Rect(0, 0, 320, 480));
    auto turned = View::create();
    window->addSubview(turned);
    // The turn is set before the frame, and the frame is given in the window's upright
    // coordinates. From 320 x 480 the view derives swapped bounds of 480 x 320.
    turned->setQuarterTurns(1);  // landscape: bounds 480x320 shown in the portrait window
    turned->setFrame(window->bounds());
    EXPECT_EQ(turned->bounds(), Rect(0, 0, 480, 320));
    EXPECT_EQ(turned->frame(), Rect(0, 0, 320, 480));
    // The landscape top-left corner sits at the portrait top-right.
    EXPECT_EQ(turned->convertPointToView(Point{0, 0}, nullptr), (Point{320, 0}));
    // A point (x, y) of the turned view lands at (320 - y, x). The strip along its top, 480 wide
    // and 50 high, therefore becomes a column 50 wide starting at 320 - 50 = 270.
    EXPECT_EQ(turned->convertRectToView(Rect(0, 0, 480, 50), nullptr), Rect(270, 0, 50, 480));
    EXPECT_EQ(turned->convertPointFromView(Point{320, 0}, nullptr), (Point{0, 0}));
}

TEST_F(ViewTest, TheResponderChainRunsThroughControllerWindowAndApplication) {
    auto root = ViewController::create();
    auto window = makeKeyWindow(root);
    auto leaf = View::create();
    root->view()->addSubview(leaf);

    std::vector<const Responder*> chain;
    // Walks the chain until it runs out and compares identities. Raw pointers suffice, as the
    // locals above and the shared application outlive the comparison.
    for (std::shared_ptr<Responder> r = leaf; r; r = r->nextResponder()) chain.push_back(r.get());
    const std::vector<const Responder*> expected = {leaf.get(), root->view().get(), root.get(), window.get(),
                                                    &Application::sharedApplication()};
    EXPECT_EQ(chain, expected);
}

TEST_F(ViewTest, KindTestsFindTheFirstSubviewOfAType) {
    auto parent = View::create();
    auto plain = View::create();
    auto control = Control::create();
    parent->addSubview(plain);
    parent->addSubview(control);
    // The plain view comes first in the list but is no Control, so the search must pass over it. A
    // type without a match gives null.
    EXPECT_EQ(parent->firstSubviewOfKind<Control>(), control);
    EXPECT_TRUE(control->isKindOf<View>());
    EXPECT_FALSE(plain->isKindOf<Control>());
    EXPECT_EQ(parent->firstSubviewOfKind<Window>(), nullptr);
}

TEST_F(ViewTest, ATapGoesToTheFrontmostInteractiveViewUnderIt) {
    auto window = Window::create(Rect(0, 0, 320, 480));
    auto background = View::create(Rect(0, 0, 320, 480));
    int recognised = 0;
    auto recognizer = TapGestureRecognizer::create([&](TapGestureRecognizer& r) {
        // The recogniser is in its ended state only while the callback runs; after the tap it must
        // be back at possible, ready for another one.
        EXPECT_EQ(r.state(), kGestureRecognizerStateEnded);
        ++recognised;
    });
    background->addGestureRecognizer(recognizer);
    auto button = Control::create(Rect(0, 0, 50, 50));
    int pressed = 0;
    button->addTarget({}, [&](Control&) { ++pressed; }, kControlEventTouchUpInside);
    auto hiddenCover = View::create(Rect(0, 0, 320, 480));
    hiddenCover->setHidden(true);
    window->addSubview(background);
    window->addSubview(button);
    // Later subviews lie in front, so the cover is topmost and spans the window. Being hidden, it
    // must let taps through to what lies below.
    window->addSubview(hiddenCover);

    // (10, 10) lies in both the button and the background. The frontmost view wins, and the
    // background's recogniser must stay silent.
    EXPECT_TRUE(window->tapAt(Point{10, 10}));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(recognised, 0);
    EXPECT_TRUE(window->tapAt(Point{100, 100}));
    EXPECT_EQ(recognised, 1);
    EXPECT_EQ(recognizer->state(), kGestureRecognizerStatePossible);

    background->setUserInteractionEnabled(false);
    // The button ends at 50, so with the background switched off no interactive subview remains at
    // (100, 100) and the tap is reported as not taken.
    EXPECT_FALSE(window->tapAt(Point{100, 100}));
}

}  // namespace
}  // namespace brontalzel::platform
