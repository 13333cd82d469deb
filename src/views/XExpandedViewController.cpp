/*
 * Answers the platform's rotation questions from two fields, a switch that allows rotation and an
 * orientation to hold. While the switch is on, the answers ignore the held orientation; once it is
 * off, they all derive from it. A forced turn stores the new orientation first and then has the
 * controller dismissed and presented again, so that the platform puts its questions anew.
 */
#include "views/XExpandedViewController.h"

#include "delivery/ExtendNSLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace brontalzel {
namespace {

constexpr unsigned kFollowsEveryMargin = platform::kViewAutoresizingFlexibleLeftMargin |
                                         platform::kViewAutoresizingFlexibleWidth |
                                         platform::kViewAutoresizingFlexibleRightMargin |
                                         platform::kViewAutoresizingFlexibleTopMargin |
                                         platform::kViewAutoresizingFlexibleHeight |
                                         platform::kViewAutoresizingFlexibleBottomMargin;

}  // namespace

std::shared_ptr<XExpandedViewController> XExpandedViewController::create() {
    BZ_LOG_SCOPE();
    return std::shared_ptr<XExpandedViewController>(new XExpandedViewController());
}

// The status bar is read once, here: if rotation is later disallowed and no orientation was set,
// the controller holds the one in use when it was created.
XExpandedViewController::XExpandedViewController()
    : forcedOrientation_(platform::Application::sharedApplication().statusBarOrientation()) {
    setModalPresentationStyle(platform::kModalPresentationFullScreen);
    setModalTransitionStyle(platform::kModalTransitionStyleCrossDissolve);
}

XExpandedViewController::~XExpandedViewController() = default;

// --- View ---

void XExpandedViewController::viewDidLoad() {
    BZ_LOG_SCOPE();
    ViewController::viewDidLoad();
    const std::shared_ptr<platform::View> root = view();
    root->setOpaque(true);
    root->setBackgroundColor(platform::Color::blackColor());
    root->setFrame(platform::Screen::mainScreen().bounds());
    root->setAutoresizesSubviews(true);
    root->setAutoresizingMask(kFollowsEveryMargin);
}

void XExpandedViewController::viewDidAppear(bool animated) {
    BZ_LOG_SCOPE();
    ViewController::viewDidAppear(animated);
}

void XExpandedViewController::didReceiveMemoryWarning() {
    BZ_LOG_SCOPE();
    ViewController::didReceiveMemoryWarning();
}

// --- Rotation answers ---

bool XExpandedViewController::shouldAutorotate() {
    BZ_LOG_SCOPE();
    return allowRotation_;
}

unsigned XExpandedViewController::supportedInterfaceOrientations() {
    BZ_LOG_SCOPE();
    if (allowRotation_) return platform::kInterfaceOrientationMaskAll;
    // The mask is wider than the held value: landscape left yields both landscape sides. An
    // unknown orientation counts as portrait, so the mask is not empty for it.
    switch (forcedOrientation_) {
        case platform::kInterfaceOrientationLandscapeRight:
        case platform::kInterfaceOrientationLandscapeLeft:
            return platform::kInterfaceOrientationMaskLandscape;
        case platform::kInterfaceOrientationUnknown:
        case platform::kInterfaceOrientationPortrait:
        case platform::kInterfaceOrientationPortraitUpsideDown:
            return platform::kInterfaceOrientationMaskPortrait;
        default:
            return 0;
    }
}

int XExpandedViewController::preferredInterfaceOrientationForPresentation() {
    BZ_LOG_SCOPE();
    // Starting from the current orientation means that presenting the controller does not itself
    // turn the screen.
    if (allowRotation_) return platform::Application::sharedApplication().statusBarOrientation();
    return forcedOrientation_;
}

bool XExpandedViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    BZ_LOG_SCOPE();
    // Compares exactly, unlike the mask above: with landscape left held, landscape right is
    // refused here.
    return allowRotation_ || orientation == forcedOrientation_;
}

void XExpandedViewController::didRotateFromInterfaceOrientation(int /*fromOrientation*/) {
    // The delegate receives a bare pointer and may drop the last owner of this controller during
    // the call; this reference keeps it alive until the method returns.
    const auto keepAlive = sharedExpandedController();
    BZ_LOG_SCOPE();
    if (const auto listener = delegate(); listener && listener->XExpandedViewControllerDidRotate) {
        listener->XExpandedViewControllerDidRotate(this);
    }
}

// --- Forced turn ---

// Leaving the screen and coming back makes the platform ask the rotation
// answers again, which now hold the forced orientation.
void XExpandedViewController::forceRotateToInterfaceOrientation(int orientation) {
    BZ_LOG_SCOPE();
    // Stored before the presenter is looked up, so a controller that is off screen still answers
    // with it when presented later. The rotation switch is left as it is; while it is on, this
    // value has no effect on the answers.
    forcedOrientation_ = orientation;
    // Fetched before the dismissal, which ends the link to the presenter.
    const std::shared_ptr<platform::ViewController> presenter = presentingViewController();
    if (!presenter) return;
    // Held weakly so that the pending completion does not prolong the controller's life: if its
    // owners let go during the dismissal, it is not presented again.
    const std::weak_ptr<XExpandedViewController> weakSelf = sharedExpandedController();
    dismissViewControllerAnimated(false, [presenter, weakSelf] {
        if (const auto self = weakSelf.lock()) presenter->presentViewController(self, false, nullptr);
    });
}

}  // namespace brontalzel
