/*
 * Checks an overlay that covers a parent view and spins an indicator near its middle. Creating it
 * for a parent only prepares the overlay and its spinner; show fits both to the parent's current
 * size, puts the overlay on top and starts the spinner, and hide undoes the placing and the
 * spinning. The overlay does not own its parent, so both calls also have to work when there is
 * none.
 */
#include "views/ActivityIndicator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/PlatformTest.h"

namespace brontalzel {
namespace {

using platform::Rect;
using platform::View;

class ActivityIndicatorTest : public test::PlatformTest {
protected:
    // Apart from the overlay's non-owning link, this is the only lasting reference to the parent,
    // which the lifetime test relies on.
    std::shared_ptr<View> parent = View::create(Rect(0, 0, 320, 480));
};

TEST_F(ActivityIndicatorTest, AnOverlayForAParentIsAClearCoverWithAGraySpinnerNotYetShown) {
    const auto overlay = ActivityIndicator::createWithView(parent);

    EXPECT_EQ(overlay->frame(), Rect(0, 0, 320, 480));
    EXPECT_EQ(overlay->parentView(), parent);
    EXPECT_EQ(overlay->backgroundColor(), platform::Color::clearColor());
    const auto& spinner = overlay->activityIndicator();
    ASSERT_TRUE(spinner);
    // The spinner is centred across and sits five points above the middle: 320 / 2 - 25 = 135 and
    // 480 / 2 - 30 = 210.
    EXPECT_EQ(spinner->frame(), Rect(135, 210, 50, 50));
    EXPECT_EQ(spinner->superview(), overlay);
    // The style, set after the dark gray colour, decides the colour.
    EXPECT_EQ(spinner->activityIndicatorViewStyle(), platform::kActivityIndicatorViewStyleGray);
    EXPECT_EQ(spinner->color(), platform::Color::grayColor());
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(parent->subviews().empty());
}

TEST_F(ActivityIndicatorTest, ShowCoversTheParentFrameOnTopOfItsSubviewsAndSpins) {
    parent->setFrame(Rect(0, 20, 320, 460));
    const auto overlay = ActivityIndicator::createWithView(parent);
    const auto content = View::create(Rect(0, 0, 10, 10));
    // Added after the overlay was made but before it is shown, so the overlay ends up last, and
    // therefore topmost, only if show places it.
    parent->addSubview(content);

    overlay->show();

    EXPECT_EQ(overlay->frame(), Rect(0, 20, 320, 460));
    EXPECT_EQ(overlay->superview(), parent);
    EXPECT_EQ(parent->subviews().back(), overlay);
    EXPECT_TRUE(overlay->activityIndicator()->isAnimating());
    EXPECT_FALSE(overlay->activityIndicator()->isHidden());
}

TEST_F(ActivityIndicatorTest, ShowCentresTheSpinnerOnTheParentsCurrentSize) {
    const auto overlay = ActivityIndicator::createWithView(parent);
    // The size changes after creation, so a position worked out at creation would be stale. Show
    // has to compute it anew: 480 / 2 - 25 = 215 and 320 / 2 - 30 = 130.
    parent->setFrame(Rect(0, 0, 480, 320));

    overlay->show();

    EXPECT_EQ(overlay->activityIndicator()->frame(), Rect(215, 130, 50, 50));
    EXPECT_EQ(overlay->frame(), Rect(0, 0, 480, 320));
}

TEST_F(ActivityIndicatorTest, ShowingAgainBringsTheOneOverlayBackOnTop) {
    const auto overlay = ActivityIndicator::createWithView(parent);
    overlay->show();
    const auto later = View::create();
    parent->addSubview(later);

    overlay->show();

    // Two subviews, not three: the second show moves the overlay already there to the end.
    ASSERT_EQ(parent->subviews().size(), 2u);
    EXPECT_EQ(parent->subviews().back(), overlay);
}

TEST_F(ActivityIndicatorTest, HideStopsTheSpinnerAndTakesTheOverlayAway) {
    const auto content = View::create();
    parent->addSubview(content);
    const auto overlay = ActivityIndicator::createWithView(parent);
    overlay->show();

    overlay->hide();

    EXPECT_FALSE(overlay->superview());
    EXPECT_FALSE(overlay->activityIndicator()->isAnimating());
    EXPECT_TRUE(overlay->activityIndicator()->isHidden());
    EXPECT_EQ(parent->subviews(), std::vector<std::shared_ptr<View>>{content});
}

TEST_F(ActivityIndicatorTest, HideWithoutShowLeavesTheParentAsItWas) {
    const auto content = View::create();
    parent->addSubview(content);
    const auto overlay = ActivityIndicator::createWithView(parent);

    // The overlay was never placed, so hiding it must not disturb the parent's other subviews.
    overlay->hide();

    EXPECT_EQ(parent->subviews(), std::vector<std::shared_ptr<View>>{content});
    EXPECT_EQ(parent->frame(), Rect(0, 0, 320, 480));
}

TEST_F(ActivityIndicatorTest, WithoutAParentEverythingIsZeroAndNothingIsPlaced) {
    const auto overlay = ActivityIndicator::createWithView(nullptr);

    EXPECT_EQ(overlay->frame(), Rect::zero());
    ASSERT_TRUE(overlay->activityIndicator());
    // With a zero parent size the same sums leave only the offsets, 0 - 25 and 0 - 30.
    EXPECT_EQ(overlay->activityIndicator()->frame(), Rect(-25, -30, 50, 50));
    overlay->show();
    EXPECT_FALSE(overlay->superview());
    EXPECT_EQ(overlay->frame(), Rect::zero());
    overlay->hide();
    EXPECT_FALSE(overlay->activityIndicator()->isAnimating());
}

TEST_F(ActivityIndicatorTest, APlainViewHasNoSpinnerAndShowPlacesNothing) {
    const auto overlay = ActivityIndicator::create(Rect(1, 2, 30, 40));
    EXPECT_EQ(overlay->frame(), Rect(1, 2, 30, 40));
    EXPECT_FALSE(overlay->activityIndicator());
    EXPECT_FALSE(overlay->parentView());
    // Both calls have to cope with a missing parent and a missing spinner at once.
    overlay->show();
    overlay->hide();
    EXPECT_FALSE(overlay->superview());

    // Given a parent and a spinner later, it works as a made overlay does.
    overlay->setParentView(parent);
    // The spinner arrives without a frame from the test; by the end of show it has the usual size
    // and place.
    overlay->setActivityIndicator(platform::ActivityIndicatorView::create());
    overlay->show();
    EXPECT_EQ(overlay->superview(), parent);
    EXPECT_EQ(overlay->activityIndicator()->frame(), Rect(135, 210, 50, 50));
    EXPECT_TRUE(overlay->activityIndicator()->isAnimating());
}

// The parent owns the shown overlay as a subview, so an owning link back would form a cycle and
// neither would be freed.
TEST_F(ActivityIndicatorTest, AShownOverlayDoesNotKeepItsParentAlive) {
    const auto overlay = ActivityIndicator::createWithView(parent);
    overlay->show();
    const std::weak_ptr<View> watched = parent;

    // The test still holds the overlay, so the overlay outlives its parent and must see the link
    // as empty.
    parent.reset();

    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(overlay->parentView());
    overlay->show();  // nothing left to cover
    EXPECT_FALSE(overlay->superview());
}

}  // namespace
}  // namespace brontalzel
