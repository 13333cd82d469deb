/*
 * Checks the free functions that decide whether a view is visible and that report the screen
 * areas. A view counts as visible when it exists, neither it nor an ancestor is hidden, it sits
 * below the key window, and it overlaps that window's area. The tests build small view trees
 * inside 320 by 568 windows held by the fixture. Application and screen are shared singletons, so
 * the fixture resets them around each test and the visibility loop also resets the application
 * between cases.
 */
#include "delivery/XViewFunctions.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/DeliveryTest.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace brontalzel {
namespace {

using platform::Application;
using platform::Rect;
using platform::Screen;
using platform::View;
using platform::Window;

class XViewFunctionsTest : public test::DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        Application::sharedApplication().reset();
        Screen::mainScreen().reset();
    }
    // Undoes SetUp in reverse: the test's own windows and the shared objects go first, the base
    // fixture last.
    void TearDown() override {
        windows_.clear();
        Application::sharedApplication().reset();
        Screen::mainScreen().reset();
        DeliveryTest::TearDown();
    }

    std::shared_ptr<Window> keyWindow() {
        auto window = Window::create(Rect(0, 0, 320, 568));
        window->makeKeyAndVisible();
        // The cases return only the child view, so the local pointer to the window is gone by the
        // time the view is checked; this entry keeps the window alive until then.
        windows_.push_back(window);
        return window;
    }
    std::shared_ptr<Window> otherWindow() {
        auto window = Window::create(Rect(0, 0, 320, 568));
        windows_.push_back(window);
        return window;
    }
    // The frame is in the parent's coordinates, so where the view ends up in the window depends on
    // every ancestor's origin.
    static std::shared_ptr<View> child(const std::shared_ptr<View>& parent, const Rect& frame) {
        auto view = View::create(frame);
        parent->addSubview(view);
        return view;
    }

    std::vector<std::shared_ptr<Window>> windows_;
};

TEST_F(XViewFunctionsTest, VisibilityOfViewsAcrossScenes) {
    struct Case {
        const char* name;
        // A function rather than a finished view, so each tree is built inside the loop, after the
        // previous case has been cleared away.
        std::function<std::shared_ptr<View>()> build;
        bool visible;
    };
    // Overlap needs a real area. The view at (300, 540) sized 100 by 100 shares a 20 by 28 corner
    // with the window and is visible, while the one starting at x = 320 only meets the right edge
    // and is not.
    const Case cases[] = {
        {"nil", [] { return std::shared_ptr<View>(); }, false},
        {"visible",
         [&] { return child(keyWindow(), Rect(0, 0, 320, 50)); }, true},
        {"partly_inside",
         [&] { return child(keyWindow(), Rect(300, 540, 100, 100)); }, true},
        {"hidden",
         [&] {
             auto view = child(keyWindow(), Rect(0, 0, 320, 50));
             view->setHidden(true);
             return view;
         },
         false},
        {"hidden_ancestor",
         [&] {
             auto container = child(keyWindow(), Rect(0, 0, 320, 100));
             auto view = child(container, Rect(0, 0, 320, 50));
             container->setHidden(true);
             return view;
         },
         false},
        {"hidden_grandparent",
         [&] {
             auto outer = child(keyWindow(), Rect(0, 0, 320, 200));
             auto inner = child(outer, Rect(0, 0, 320, 100));
             outer->setHidden(true);
             return child(inner, Rect(0, 0, 320, 50));
         },
         false},
        {"not_in_key_window",
         [&] {
             // A key window has to exist here, so that the answer is false because the view hangs
             // in another window and not because there is no key window at all.
             keyWindow();
             return child(otherWindow(), Rect(0, 0, 320, 50));
         },
         false},
        {"in_no_window", [] { return View::create(Rect(0, 0, 320, 50)); }, false},
        {"the_key_window_itself", [&] { return std::static_pointer_cast<View>(keyWindow()); }, false},
        {"outside_key_window",
         [&] { return child(keyWindow(), Rect(400, 0, 320, 50)); }, false},
        {"outside_through_its_superview",
         [&] {
             // The child's own frame starts at (0, 0) and would look inside; only converting it
             // through the container puts it at y = 600, below the window's 568.
             auto container = child(keyWindow(), Rect(0, 600, 320, 100));
             return child(container, Rect(0, 0, 320, 50));
         },
         false},
        {"only_touching_the_edge",
         [&] { return child(keyWindow(), Rect(320, 0, 50, 50)); }, false},
    };
    for (const auto& c : cases) {
        // Without this the key window of the previous case could still be current, and a case that
        // makes none would be judged against it.
        Application::sharedApplication().reset();
        windows_.clear();
        const auto view = c.build();
        EXPECT_EQ(c.visible, XViewIsVisible(view)) << c.name;
    }
}

TEST_F(XViewFunctionsTest, HelpersAnswerTheirOwnQuestion) {
    auto window = keyWindow();
    auto container = child(window, Rect(0, 0, 320, 100));
    auto view = child(container, Rect(10, 10, 50, 50));
    // Hiding the container changes only the first answer: the tree and overlap checks ignore
    // hidden flags, so XViewIsVisible has to combine all three.
    container->setHidden(true);
    EXPECT_TRUE(XViewHasHiddenAncestor(view.get()));
    EXPECT_TRUE(XViewIsDescendantOfKeyWindow(view.get()));
    EXPECT_TRUE(XViewIntersectsKeyWindow(view.get()));
    // The window is not its own descendant, which is also why the table above expects the key
    // window itself to be not visible.
    EXPECT_FALSE(XViewIsDescendantOfKeyWindow(window.get()));
    EXPECT_FALSE(XViewHasHiddenAncestor(nullptr));
    EXPECT_FALSE(XViewIsDescendantOfKeyWindow(nullptr));
    EXPECT_FALSE(XViewIntersectsKeyWindow(nullptr));
    EXPECT_EQ(window, XKeyWindow());
}

TEST_F(XViewFunctionsTest, ScreenAreasFollowOrientationAndStatusBar) {
    struct Case {
        int orientation;
        bool statusBarHidden;
        double statusBarHeight;
        Rect screen;
        Rect application;
    };
    // Orientations 3 and 4 swap the screen's sides, from 320 by 568 to 568 by 320. The application
    // area is the screen less the status bar at the top: 568 - 20 = 548 high, or 320 - 20 = 300
    // when swapped, starting at y = 20. A hidden bar has height 0, so both areas are then equal.
    const Case cases[] = {
        {1, false, 20, Rect(0, 0, 320, 568), Rect(0, 20, 320, 548)},
        {2, false, 20, Rect(0, 0, 320, 568), Rect(0, 20, 320, 548)},
        {3, false, 20, Rect(0, 0, 568, 320), Rect(0, 20, 568, 300)},
        {4, false, 20, Rect(0, 0, 568, 320), Rect(0, 20, 568, 300)},
        {1, true, 0, Rect(0, 0, 320, 568), Rect(0, 0, 320, 568)},
        {3, true, 0, Rect(0, 0, 568, 320), Rect(0, 0, 568, 320)},
    };
    auto& application = Application::sharedApplication();
    for (const auto& c : cases) {
        // Each case sets both the orientation and the bar, so nothing carries over from the case
        // before and no reset is needed in the loop.
        application.setStatusBarOrientation(c.orientation);
        application.setStatusBarHidden(c.statusBarHidden);
        const std::string label = "orientation " + std::to_string(c.orientation) +
                                  (c.statusBarHidden ? ", bar hidden" : ", bar shown");
        EXPECT_EQ(c.orientation, XDeviceInterfaceOrientation()) << label;
        EXPECT_DOUBLE_EQ(c.statusBarHeight, XDeviceStatusBarHeight()) << label;
        EXPECT_EQ(c.screen, XDeviceScreenBounds()) << label;
        EXPECT_EQ(c.application, XApplicationFrame()) << label;
    }
}

}  // namespace
}  // namespace brontalzel
