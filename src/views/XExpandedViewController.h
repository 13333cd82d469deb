#pragma once

#include <memory>

#include "platform/ui/ViewController.h"
#include "views/XExpandedViewControllerDelegate.h"

namespace brontalzel {

// Shows an expanded rich-media ad full screen, presented modally by the ad
// view. It either follows the device's orientation or holds the one the ad
// forced, and it can turn to a forced orientation at once by leaving the
// screen and coming back, both without animation. After each rotation it
// tells its delegate. Main thread only.
class XExpandedViewController : public platform::ViewController {
public:
    // Full-screen presentation with a cross-dissolve; rotation allowed; the
    // forced orientation starts as the status bar's current one.
    static std::shared_ptr<XExpandedViewController> create();
    ~XExpandedViewController() override;

    std::shared_ptr<XExpandedViewController> sharedExpandedController() {
        return std::static_pointer_cast<XExpandedViewController>(shared_from_this());
    }

    bool allowRotation() const { return allowRotation_; }
    void setAllowRotation(bool allow) { allowRotation_ = allow; }
    // An interface orientation (1 portrait .. 4 landscape left), held while
    // rotation is not allowed.
    int forcedOrientation() const { return forcedOrientation_; }
    void setForcedOrientation(int orientation) { forcedOrientation_ = orientation; }
    std::shared_ptr<XExpandedViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XExpandedViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Holds `orientation` from now on; a controller on screen leaves it and
    // is presented again by the same presenter, so the new answers apply.
    // One that is not on screen only keeps the orientation.
    void forceRotateToInterfaceOrientation(int orientation);

    // --- View controller hooks ---
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didReceiveMemoryWarning() override;
    bool shouldAutorotate() override;
    unsigned supportedInterfaceOrientations() override;
    int preferredInterfaceOrientationForPresentation() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    void didRotateFromInterfaceOrientation(int fromOrientation) override;

private:
    XExpandedViewController();

    bool allowRotation_ = true;
    int forcedOrientation_;
    std::weak_ptr<XExpandedViewControllerDelegate> delegate_;
};

}  // namespace brontalzel
