/*
 * Implements the view tree: geometry, parent and child links, coordinate conversion and tap
 * delivery. A view owns its subviews and refers to its superview weakly, so ownership runs
 * downwards only. Place and size are stored as a centre and bounds plus quarter turns, and the
 * frame is worked out from them. A size change goes down the tree through setBounds,
 * resizeSubviews and autoresize, while a tap goes down through hitTest and then climbs back up the
 * superviews until something takes it. Hooks run in the middle of tree changes and may change the
 * tree themselves, hence the copied lists and held pointers.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace brontalzel::platform {

namespace {

// Turns an offset about the origin; one turn takes (1, 0) to (0, 1). The double remainder brings
// negative counts into 0 to 3, so -1 becomes 3, the inverse of 1.
Point rotate(Point d, int quarterTurns) {
    switch (((quarterTurns % 4) + 4) % 4) {
        case 1: return {-d.y, d.x};
        case 2: return {-d.x, -d.y};
        case 3: return {d.y, -d.x};
        default: return d;
    }
}

Rect boundingBox(const Point (&corners)[4]) {
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// One axis of an autoresize: the parts (leading margin, size, trailing margin) marked flexible
// share the change in proportion to their current lengths (equally when those are all zero).
void resizeAxis(double& position, double& length, double oldSuper, double newSuper,
                bool flexLead, bool flexSize, bool flexTrail) {
    const double delta = newSuper - oldSuper;
    if (delta == 0 || !(flexLead || flexSize || flexTrail)) return;
    // The old superview is 100 long, the new one 200, with lead 20, size 30 and trail 50. If lead
    // and size are flexible, they share the 100 as 20 to 30: the position becomes 60 and the
    // length 90, and the trail is still 50.
    const double lead = position;
    const double trail = oldSuper - position - length;
    double weights[3] = {flexLead ? lead : 0, flexSize ? length : 0, flexTrail ? trail : 0};
    double total = weights[0] + weights[1] + weights[2];
    // A negative part, such as the trail of a view that sticks out of its superview, would turn
    // the shares around, so the flexible parts then share equally as well.
    if (!(total > 0) || weights[0] < 0 || weights[1] < 0 || weights[2] < 0) {
        const int count = int(flexLead) + int(flexSize) + int(flexTrail);
        weights[0] = flexLead ? 1 : 0;
        weights[1] = flexSize ? 1 : 0;
        weights[2] = flexTrail ? 1 : 0;
        total = count;
    }
    position += delta * weights[0] / total;
    length += delta * weights[1] / total;
}

}  // namespace

std::shared_ptr<View> View::create(const Rect& frame) { return std::shared_ptr<View>(new View(frame)); }

View::View(const Rect& frame)
    : bounds_(0, 0, frame.width(), frame.height()), center_(frame.center()) {}

View::~View() {
    // The subviews outlive this view only when someone else holds them; they leave it first.
    auto subviews = std::move(subviews_);
    // The link is cut before the hooks run, so they find no superview instead of one being
    // destroyed.
    for (const auto& subview : subviews) {
        subview->superview_.reset();
        subview->willMoveToSuperview(nullptr);
        subview->didMoveToSuperview();
    }
}

// An odd number of turns swaps the sides. Bounds of 100 by 40 centred on (50, 50) with one turn
// give the frame (30, 0, 40, 100).
Rect View::frame() const {
    const bool turned = quarterTurns_ % 2 != 0;
    const double w = turned ? bounds_.height() : bounds_.width();
    const double h = turned ? bounds_.width() : bounds_.height();
    return {center_.x - w / 2, center_.y - h / 2, w, h};
}

void View::setFrame(const Rect& frame) {
    const Rect f = frame.standardized();
    // The centre is set before setBounds, so layoutSubviews already sees the final frame. The
    // bounds keep their origin.
    center_ = f.center();
    const bool turned = quarterTurns_ % 2 != 0;
    Rect b = bounds_;
    b.size = turned ? Size{f.height(), f.width()} : f.size;
    setBounds(b);
}

// The centre stays, so a new size grows or shrinks the frame on both sides. Moving only the origin
// shifts the content and lays nothing out. Subviews are autoresized first, so layoutSubviews has
// the last word on their frames.
void View::setBounds(const Rect& bounds) {
    const Size old = bounds_.size;
    bounds_ = bounds;
    if (old == bounds_.size) return;
    resizeSubviews(old);
    layoutSubviews();
}

void View::setAlpha(double alpha) { alpha_ = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0; }

void View::setQuarterTurns(int turns) { quarterTurns_ = ((turns % 4) + 4) % 4; }

void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews_) return;
    // A copy, since a subview's layout may change this list.
    const auto subviews = subviews_;
    for (const auto& subview : subviews) subview->autoresize(oldSize, bounds_.size);
}

// Works on the frame, which is in the superview's coordinates like the two sizes. The setFrame at
// the end carries the change on to this view's own subviews when its size differs.
void View::autoresize(Size oldSuper, Size newSuper) {
    const unsigned m = autoresizingMask_;
    if (m == kViewAutoresizingNone) return;
    Rect f = frame();
    resizeAxis(f.origin.x, f.size.width, oldSuper.width, newSuper.width,
               m & kViewAutoresizingFlexibleLeftMargin, m & kViewAutoresizingFlexibleWidth,
               m & kViewAutoresizingFlexibleRightMargin);
    resizeAxis(f.origin.y, f.size.height, oldSuper.height, newSuper.height,
               m & kViewAutoresizingFlexibleTopMargin, m & kViewAutoresizingFlexibleHeight,
               m & kViewAutoresizingFlexibleBottomMargin);
    setFrame(f);
}

std::shared_ptr<Window> View::window() const {
    const View* top = rootView();
    // A root that gets here is no window. Without this check the call below would come back to the
    // same view for ever.
    if (top == this) return nullptr;
    return top->window();
}

const View* View::rootView() const {
    const View* view = this;
    while (auto parent = view->superview_.lock()) {
        view = parent.get();
    }
    return view;
}

bool View::isDescendantOfView(const View* ancestor) const {
    if (!ancestor) return false;
    const View* view = this;
    while (view) {
        if (view == ancestor) return true;
        auto parent = view->superview_.lock();
        view = parent.get();
    }
    return false;
}

// Depth first, this view before its subviews and those from back to front; the first match wins.
std::shared_ptr<View> View::viewWithTag(int64_t tag) {
    if (tag_ == tag) return sharedView();
    for (const auto& subview : subviews_)
        if (auto found = subview->viewWithTag(tag)) return found;
    return nullptr;
}

void View::notifyWillMoveToWindow(const std::shared_ptr<Window>& window) {
    willMoveToWindow(window);
    const auto subviews = subviews_;
    for (const auto& subview : subviews) subview->notifyWillMoveToWindow(window);
}

void View::notifyDidMoveToWindow() {
    didMoveToWindow();
    const auto subviews = subviews_;
    for (const auto& subview : subviews) subview->notifyDidMoveToWindow();
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    // Inserting a view into itself or into one of its descendants would close a loop that the
    // walks up the chain never leave.
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    auto keep = view;
    auto oldSuperview = view->superview();
    // Already a subview here: only the order changes and no hook runs. The index counts positions
    // after the removal and is capped at the end of the list.
    if (oldSuperview.get() == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        if (it != subviews_.end()) subviews_.erase(it);
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
        return;
    }
    auto self = sharedView();
    // Both windows are read before any link changes, since afterwards the view would report the
    // new one. The "will" hooks still see the old superview and the "did" hooks the new one.
    // Window hooks run only when the window really differs.
    auto oldWindow = view->window();
    auto newWindow = window();
    view->willMoveToSuperview(self);
    if (oldWindow != newWindow) view->notifyWillMoveToWindow(newWindow);
    if (oldSuperview) oldSuperview->detachSubview(view);
    view->superview_ = self;
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    view->didMoveToSuperview();
    if (oldWindow != newWindow) view->notifyDidMoveToWindow();
    didAddSubview(view);
}

void View::addSubview(const std::shared_ptr<View>& view) {
    if (view && view->superview().get() == this) {
        bringSubviewToFront(view);
        return;
    }
    insertSubview(view, subviews_.size());
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    size_t index = static_cast<size_t>(it - subviews_.begin());
    if (view && view->superview().get() == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        // Taking the view out shifts later siblings down by one. Moving a below c in [a, b, c]
        // turns index 2 into 1 and gives [b, a, c].
        if (own < it) --index;
    }
    insertSubview(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    size_t index = static_cast<size_t>(it - subviews_.begin()) + 1;
    if (view && view->superview().get() == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own < it) --index;
    }
    insertSubview(view, index);
}

void View::detachSubview(const std::shared_ptr<View>& view) {
    willRemoveSubview(view);
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it != subviews_.end()) subviews_.erase(it);
}

void View::removeFromSuperview() {
    auto oldSuperview = superview();
    if (!oldSuperview || removing_) return;  // a hook asking again is served by the removal under way
    // The superview's list may hold the last reference, so this one keeps the view alive for the
    // hooks after the detach.
    auto self = sharedView();
    auto oldWindow = window();
    removing_ = true;
    willMoveToSuperview(nullptr);
    // Skipped when the hook just called has already moved the view.
    if (oldWindow && superview() == oldSuperview) notifyWillMoveToWindow(nullptr);
    removing_ = false;
    // A hook may have moved the view elsewhere already.
    if (superview() != oldSuperview) return;
    oldSuperview->detachSubview(self);
    superview_.reset();
    didMoveToSuperview();
    if (oldWindow) notifyDidMoveToWindow();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.push_back(view);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), view);
}

// Turns the point about the centre of the bounds, then places that centre at center_. With bounds
// of 100 by 40, centre (50, 50) and one turn, (0, 0) lands on (70, 0).
Point View::toSuperview(Point p) const {
    const Point boundsCenter = bounds_.center();
    const Point d = rotate({p.x - boundsCenter.x, p.y - boundsCenter.y}, quarterTurns_);
    return {center_.x + d.x, center_.y + d.y};
}

Point View::fromSuperview(Point p) const {
    const Point boundsCenter = bounds_.center();
    const Point d = rotate({p.x - center_.x, p.y - center_.y}, -quarterTurns_);
    return {boundsCenter.x + d.x, boundsCenter.y + d.y};
}

// Screen coordinates: every view up the chain applied, the top one included (a window's
// frame is its place on the screen). Walked without collecting the chain: positions are
// converted for every ad shown. Each view on the way is held by its superview.
Point View::toScreen(Point p) const {
    for (const View* view = this; view; view = view->superview_.lock().get()) p = view->toSuperview(p);
    return p;
}

// The reverse, from the top of the chain down to this view.
Point View::fromScreen(Point p) const {
    if (const std::shared_ptr<View> parent = superview_.lock()) p = parent->fromScreen(p);
    return fromSuperview(p);
}

// Goes through screen coordinates, so the two views need no common ancestor. Null stands for the
// root of this view's chain.
Point View::convertPointToView(Point point, const View* view) const {
    const View* target = view ? view : rootView();
    return target->fromScreen(toScreen(point));
}

Point View::convertPointFromView(Point point, const View* view) const {
    const View* source = view ? view : rootView();
    return source->convertPointToView(point, this);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
    const Rect r = rect.standardized();
    // A turn changes which corner is the smallest, so all four are converted and boxed again.
    const Point corners[4] = {convertPointToView({r.minX(), r.minY()}, view),
                              convertPointToView({r.maxX(), r.minY()}, view),
                              convertPointToView({r.minX(), r.maxY()}, view),
                              convertPointToView({r.maxX(), r.maxY()}, view)};
    return boundingBox(corners);
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const {
    const View* source = view ? view : rootView();
    return source->convertRectToView(rect, this);
}

Size View::sizeThatFits(Size) const { return bounds_.size; }

// The frame keeps its origin, so the centre moves with the new size.
void View::sizeToFit() {
    const Rect f = frame();
    const Size fitted = sizeThatFits(bounds_.size);
    setFrame({f.origin, fitted});
}

void View::addGestureRecognizer(const std::shared_ptr<TapGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recogniser belongs to one view at a time. Removing it first also covers adding it twice to
    // the same view, which then lists it once, at the end.
    if (auto previous = recognizer->view()) previous->removeGestureRecognizer(recognizer);
    recognizer->attachToView(sharedView());
    gestureRecognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const std::shared_ptr<TapGestureRecognizer>& recognizer) {
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    (*it)->attachToView(nullptr);
    gestureRecognizers_.erase(it);
}

void View::attachController(const std::shared_ptr<ViewController>& controller) { controller_ = controller; }

std::shared_ptr<Responder> View::nextResponder() const {
    if (auto controller = controller_.lock()) {
        // The controller answers only for its own loaded view; asking isViewLoaded first means
        // view() is not called on one that has none loaded.
        if (controller->isViewLoaded() && controller->view().get() == this) return controller;
    }
    return superview();
}

void View::willMoveToSuperview(const std::shared_ptr<View>&) {}
void View::didMoveToSuperview() {}
void View::willMoveToWindow(const std::shared_ptr<Window>&) {}
void View::didMoveToWindow() {}
void View::didAddSubview(const std::shared_ptr<View>&) {}
void View::willRemoveSubview(const std::shared_ptr<View>&) {}
void View::layoutSubviews() {}

bool View::handleTouchUpInside() { return false; }

// The point is in this view's coordinates. A view that is hidden, not interactive or nearly
// transparent shuts out its whole subtree, and a subview's part outside these bounds cannot be
// hit.
std::shared_ptr<View> View::hitTest(Point point) {
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    if (!bounds_.contains(point)) return nullptr;
    // Later subviews lie in front, so they are asked first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto subview = *it;
        if (auto hit = subview->hitTest(subview->fromSuperview(point))) return hit;
    }
    return sharedView();
}

bool View::tapAt(Point point) {
    auto hit = hitTest(point);
    if (!hit) return false;
    // The touch keeps the deepest view and its coordinates while the search climbs.
    const Touch touch{hit, hit->convertPointFromView(point, this)};
    auto view = hit;
    // At each level the view's own handling comes before its recognisers. The climb does not stop
    // at this view but goes on through its superviews.
    while (view) {
        if (view->handleTouchUpInside()) return true;
        bool recognised = false;
        const auto recognizers = view->gestureRecognizers_;
        // simulateTap stands left of the ||, so each recogniser of the view gets the tap even
        // after one has accepted it. The copied list lets an action add or remove recognisers.
        for (const auto& recognizer : recognizers) recognised = recognizer->simulateTap(touch) || recognised;
        if (recognised) return true;
        view = view->superview();
    }
    return false;
}

bool View::tap() { return tapAt(bounds_.center()); }

}  // namespace brontalzel::platform
