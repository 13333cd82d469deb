/*
 * Keeps the state of a spinner: its style, an optional colour override, and whether it is
 * animating. Visibility follows from that state, since starting shows the view and stopping hides
 * it only if hidesWhenStopped_ is set.
 */
#include "platform/ui/ActivityIndicatorView.h"

namespace brontalzel::platform {

namespace {

Size sizeForStyle(int style) {
    return style == kActivityIndicatorViewStyleWhiteLarge ? Size{37, 37} : Size{20, 20};
}

}  // namespace

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(const Rect& frame) {
    return std::shared_ptr<ActivityIndicatorView>(new ActivityIndicatorView(frame, kActivityIndicatorViewStyleWhite));
}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::createWithStyle(int style) {
    return std::shared_ptr<ActivityIndicatorView>(new ActivityIndicatorView(Rect({0, 0}, sizeForStyle(style)), style));
}

ActivityIndicatorView::ActivityIndicatorView(const Rect& frame, int style) : View(frame), style_(style) {
    // A new spinner is stopped with hidesWhenStopped_ true, so it must start out hidden to match;
    // startAnimating shows it.
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(int style) {
    style_ = style;
    color_.reset();
}

Color ActivityIndicatorView::color() const {
    if (color_) return *color_;
    return style_ == kActivityIndicatorViewStyleGray ? Color::grayColor() : Color::whiteColor();
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

// While stopped, the new value takes effect at once, so passing false reveals an idle spinner.
// While animating it is only stored, and stopAnimating applies it.
void ActivityIndicatorView::setHidesWhenStopped(bool value) {
    hidesWhenStopped_ = value;
    if (!animating_) setHidden(value);
}

}  // namespace brontalzel::platform
