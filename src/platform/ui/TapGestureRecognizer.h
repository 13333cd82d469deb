#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/WeakTarget.h"

namespace brontalzel::platform {

class View;
class TapGestureRecognizer;

enum GestureRecognizerState : int {
    kGestureRecognizerStatePossible = 0,
    kGestureRecognizerStateBegan = 1,
    kGestureRecognizerStateChanged = 2,
    kGestureRecognizerStateEnded = 3,  // a tap is "ended" when its action runs
    kGestureRecognizerStateCancelled = 4,
    kGestureRecognizerStateFailed = 5,
};

// A finger on the screen: the view it landed on (the deepest one under it) and where.
struct Touch {
    std::shared_ptr<View> view;
    Point location;  // in the touched view's coordinates
};

// The recogniser's delegate questions; an empty member answers YES.
struct GestureRecognizerDelegate {
    std::function<bool(TapGestureRecognizer&)> gestureRecognizerShouldBegin;
    std::function<bool(TapGestureRecognizer&, const Touch&)> gestureRecognizerShouldReceiveTouch;
    std::function<bool(TapGestureRecognizer&, TapGestureRecognizer&)>
        gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer;
};

// Recognises taps on the view it is added to and sends its actions.
class TapGestureRecognizer : public std::enable_shared_from_this<TapGestureRecognizer> {
public:
    using Action = std::function<void(TapGestureRecognizer&)>;
    // The action is skipped once the target is gone; an empty target means none is needed.
    static std::shared_ptr<TapGestureRecognizer> create(std::weak_ptr<void> target, Action action);
    static std::shared_ptr<TapGestureRecognizer> create(Action action);

    void addTarget(std::weak_ptr<void> target, Action action);
    int state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool value) { cancelsTouches_ = value; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Environment face ----
    // A tap of the required count: the delegate is asked whether it should receive the touch
    // and begin; then the state is ended (3) while the actions run, and possible (0) after.
    // True when the actions ran. Without a touched view the touch lands on the recogniser's view.
    bool simulateTap(const Touch& touch = {});

    // ---- Platform internals ----
    void attachToView(const std::shared_ptr<View>& view) { view_ = view; }

private:
    TapGestureRecognizer() = default;
    struct Target {
        WeakTarget target;
        Action action;
    };
    std::vector<Target> targets_;
    std::weak_ptr<View> view_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    int state_ = kGestureRecognizerStatePossible;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    int tapsRequired_ = 1;
};

}  // namespace brontalzel::platform
