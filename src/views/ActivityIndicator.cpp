/*
 * Builds a spinner overlay once, then attaches and detaches it on demand. The factory links the
 * parent and nests the spinner; show measures the parent again before attaching, and hide undoes
 * the animation and the attachment. Geometry falls back to zero once the weakly held parent is
 * gone.
 */
#include "views/ActivityIndicator.h"

#include <utility>

#include "delivery/ExtendNSLog.h"

namespace brontalzel {

namespace {

constexpr double kSpinnerSide = 50;
// The spinner sits this far above the parent's middle.
constexpr double kSpinnerLift = 5;

}  // namespace

std::shared_ptr<ActivityIndicator> ActivityIndicator::create(const platform::Rect& frame) {
    return std::shared_ptr<ActivityIndicator>(new ActivityIndicator(frame));
}

std::shared_ptr<ActivityIndicator> ActivityIndicator::createWithView(const std::shared_ptr<platform::View>& parent) {
    BZ_LOG_SCOPE();
    auto overlay = create(parent ? parent->bounds() : platform::Rect::zero());
    // Must precede spinnerFrame(), which reads the parent's size through this link.
    overlay->parentView_ = parent;
    auto spinner = platform::ActivityIndicatorView::create(overlay->spinnerFrame());
    spinner->setColor(platform::Color::darkGrayColor());
    spinner->setActivityIndicatorViewStyle(platform::kActivityIndicatorViewStyleGray);
    overlay->activityIndicator_ = spinner;
    overlay->addSubview(spinner);
    overlay->setBackgroundColor(platform::Color::clearColor());
    return overlay;
}

ActivityIndicator::ActivityIndicator(const platform::Rect& frame) : View(frame) {}

ActivityIndicator::~ActivityIndicator() {
    BZ_LOG_SCOPE();
}

platform::Rect ActivityIndicator::spinnerFrame() const {
    const auto parent = parentView();
    const platform::Size size = parent ? parent->frame().size : platform::Size{};
    // A 320 by 480 parent gives origin (135, 210); no parent gives (-25, -30).
    return {size.width / 2 - kSpinnerSide / 2, size.height / 2 - kSpinnerSide / 2 - kSpinnerLift, kSpinnerSide,
            kSpinnerSide};
}

void ActivityIndicator::show() {
    BZ_LOG_SCOPE();
    const auto parent = parentView();
    setFrame(parent ? parent->frame() : platform::Rect::zero());
    if (activityIndicator_) {
        // The parent may have been resized since the spinner was created.
        activityIndicator_->setFrame(spinnerFrame());
        activityIndicator_->startAnimating();
    }
    if (parent) parent->addSubview(sharedView());
}

void ActivityIndicator::hide() {
    BZ_LOG_SCOPE();
    // The spinner is null for an overlay made by plain create().
    if (activityIndicator_) activityIndicator_->stopAnimating();
    removeFromSuperview();
}

}  // namespace brontalzel
