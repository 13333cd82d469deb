#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Responder.h"

namespace brontalzel::platform {

class View;

enum ModalPresentationStyle : int {
    kModalPresentationFullScreen = 0,
    kModalPresentationPageSheet = 1,
    kModalPresentationFormSheet = 2,
    kModalPresentationCurrentContext = 3,
};
enum ModalTransitionStyle : int {
    kModalTransitionStyleCoverVertical = 0,
    kModalTransitionStyleFlipHorizontal = 1,
    kModalTransitionStyleCrossDissolve = 2,
    kModalTransitionStylePartialCurl = 3,
};

// Manages one view (created on first use) and modal presentation.
//
// presentViewController: the presented controller's view goes under the presenter's window at
// once (it is on screen when the call returns); viewDidAppear and the completion follow on
// the main loop. A presenter that already presents something, or whose view is in no window,
// refuses and writes a system-log line.
// dismissViewControllerAnimated: a controller that presents dismisses what it presents (and
// everything above), else a presented one dismisses itself, else nothing happens (no
// completion). The views leave the window, the links clear and the completion runs on the
// main loop; isBeingDismissed holds until then.
class ViewController : public Responder {
public:
    static std::shared_ptr<ViewController> create();
    ~ViewController() override;

    std::shared_ptr<ViewController> sharedController() {
        return std::static_pointer_cast<ViewController>(shared_from_this());
    }

    // The view, loaded on first use (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(const std::shared_ptr<View>& view);

    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion);
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion);
    // The older forms, for systems before 6: the same presentation without a completion.
    void presentModalViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
        presentViewController(controller, animated, nullptr);
    }
    void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated, nullptr); }
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isBeingPresented() const { return beingPresented_; }

    int modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(int style) { presentationStyle_ = style; }
    int modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(int style) { transitionStyle_ = style; }

    // The interface orientation the controller is shown in (the status bar's).
    int interfaceOrientation() const;

    // Hooks for subclasses.
    virtual void loadView();  // default: a plain view filling the main screen
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void didReceiveMemoryWarning() {}
    virtual bool prefersStatusBarHidden() const { return false; }

    // Rotation questions, asked on presentation and when the device turns.
    virtual bool shouldAutorotate() { return true; }
    virtual unsigned supportedInterfaceOrientations();  // default: all but upside down (26)
    virtual int preferredInterfaceOrientationForPresentation();  // default: the status bar's
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation);  // default: in the mask
    virtual void willRotateToInterfaceOrientation(int /*orientation*/) {}
    virtual void didRotateFromInterfaceOrientation(int /*fromOrientation*/) {}

    // The view's superview (a root controller's: its window).
    std::shared_ptr<Responder> nextResponder() const override;

    // ---- Platform internals ----
    // Every live controller in creation order (memory warnings reach them all).
    static std::vector<std::shared_ptr<ViewController>> liveControllers();
    // The controller plus what it presents, bottom to top.
    std::vector<std::shared_ptr<ViewController>> presentationChain();

protected:
    ViewController();

private:
    void finishPresentation(const std::shared_ptr<ViewController>& presented, bool animated,
                            const std::function<void()>& completion);
    void finishDismissal(const std::vector<std::shared_ptr<ViewController>>& leaving, bool animated,
                         const std::function<void()>& completion);
    void adjustOrientationForPresentation();

    std::shared_ptr<View> view_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    bool beingDismissed_ = false;
    bool beingPresented_ = false;
    bool loadingView_ = false;
    int presentationStyle_ = kModalPresentationFullScreen;
    int transitionStyle_ = kModalTransitionStyleCoverVertical;
};

}  // namespace brontalzel::platform
