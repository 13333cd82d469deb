#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace brontalzel::platform {

class Window;
class ViewController;
class TapGestureRecognizer;

// Autoresizing mask bits, applied to a subview when its superview's size changes.
enum AutoresizingMask : unsigned {
    kViewAutoresizingNone = 0,
    kViewAutoresizingFlexibleLeftMargin = 1 << 0,
    kViewAutoresizingFlexibleWidth = 1 << 1,
    kViewAutoresizingFlexibleRightMargin = 1 << 2,
    kViewAutoresizingFlexibleTopMargin = 1 << 3,
    kViewAutoresizingFlexibleHeight = 1 << 4,
    kViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum ViewContentMode : int {
    kViewContentModeScaleToFill = 0,
    kViewContentModeScaleAspectFit = 1,
    kViewContentModeScaleAspectFill = 2,
    kViewContentModeRedraw = 3,
    kViewContentModeCenter = 4,
};

// A rectangle of the view tree. Nothing is drawn: a view is state and geometry.
// Superview links are weak; a view owns its subviews.
class View : public Responder {
public:
    static std::shared_ptr<View> create(const Rect& frame = {});
    ~View() override;

    std::shared_ptr<View> sharedView() { return std::static_pointer_cast<View>(shared_from_this()); }

    // Geometry. A change of the bounds size resizes the subviews by their masks, then
    // calls layoutSubviews.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center) { center_ = center; }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = std::move(color); }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }
    int contentMode() const { return contentMode_; }
    void setContentMode(int mode) { contentMode_ = mode; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

    // The tree.
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // The window the view is in (itself for a window), or none.
    virtual std::shared_ptr<Window> window() const;
    // Adds on top; a view already here comes to the front; one elsewhere is moved here.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    // True for the view itself and for anything under it.
    bool isDescendantOfView(const View* ancestor) const;
    std::shared_ptr<View> viewWithTag(int64_t tag);

    // Runtime kind tests, as the library asks "is this subview a video view".
    template <class T>
    bool isKindOf() const {
        if constexpr (std::is_base_of_v<T, View>) return true;
        else return dynamic_cast<const T*>(this) != nullptr;
    }
    template <class T>
    std::shared_ptr<T> firstSubviewOfKind() const {
        for (const auto& v : subviews_)
            if (auto typed = std::dynamic_pointer_cast<T>(v)) return typed;
        return nullptr;
    }

    // Conversion between this view's coordinates and another view's; a null view means the
    // window (the top of this view's tree).
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;

    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    void addGestureRecognizer(const std::shared_ptr<TapGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<TapGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<TapGestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }

    // Responder chain: the controller whose root view this is, else the superview.
    std::shared_ptr<Responder> nextResponder() const override;

    // Hooks for subclasses. willMoveToSuperview runs before the view leaves or changes its
    // superview (nullptr when it is being removed), while the old links still hold.
    virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview);
    virtual void didMoveToSuperview();
    virtual void willMoveToWindow(const std::shared_ptr<Window>& newWindow);
    virtual void didMoveToWindow();
    virtual void didAddSubview(const std::shared_ptr<View>& subview);
    virtual void willRemoveSubview(const std::shared_ptr<View>& subview);
    virtual void layoutSubviews();

    // ---- Environment face (the platform, a test or the demo drives these) ----

    // The deepest visible, interactive view under a point in this view's coordinates.
    std::shared_ptr<View> hitTest(Point point);
    // A finger lifted at a point of this view: the tap recognisers of the view hit and of its
    // ancestors see it, and the nearest control gets touch-up-inside. True when anything took it.
    bool tapAt(Point point);
    // A tap on the view itself (its centre).
    bool tap();
    // Quarter turns applied to the view about its centre (the platform turns a controller's
    // view with the interface orientation); 0..3 clockwise.
    int quarterTurns() const { return quarterTurns_; }
    void setQuarterTurns(int turns);

protected:
    explicit View(const Rect& frame);
    // A control answers a tap that lands on it (touch-up-inside); true when it took it.
    virtual bool handleTouchUpInside();

private:
    friend class ViewController;

    void attachController(const std::shared_ptr<ViewController>& controller);
    void detachSubview(const std::shared_ptr<View>& view);
    void resizeSubviews(Size oldSize);
    void autoresize(Size oldSuperSize, Size newSuperSize);
    void notifyWillMoveToWindow(const std::shared_ptr<Window>& window);
    void notifyDidMoveToWindow();
    Point toSuperview(Point p) const;
    Point fromSuperview(Point p) const;
    // Through every view up the chain to the screen, and back down to this one.
    Point toScreen(Point p) const;
    Point fromScreen(Point p) const;
    const View* rootView() const;

    Rect bounds_;
    Point center_;
    int quarterTurns_ = 0;
    bool hidden_ = false;
    bool removing_ = false;
    double alpha_ = 1.0;
    bool opaque_ = true;
    std::optional<Color> backgroundColor_;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool clipsToBounds_ = false;
    int64_t tag_ = 0;
    std::optional<std::string> accessibilityLabel_;
    unsigned autoresizingMask_ = kViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    int contentMode_ = kViewContentModeScaleToFill;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<ViewController> controller_;
    std::vector<std::shared_ptr<TapGestureRecognizer>> gestureRecognizers_;
};

}  // namespace brontalzel::platform
