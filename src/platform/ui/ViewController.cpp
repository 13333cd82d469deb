/*
 * Loads a controller's view on demand and stacks controllers over one another in a window.
 * Presenting and dismissing each run in two phases: the call itself checks the request, sets flags
 * and sends the "will" hooks, then a task posted to the main loop sends the "did" hooks and runs
 * the completion. Presentation settles the interface orientation before the new view goes in,
 * dismissal after the old links are cleared. presented_ owns the controller above while
 * presenting_ is weak, so a stack forms no ownership cycle. The registry has a mutex; the links
 * and flags have none.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace brontalzel::platform {

namespace {

// Every controller alive, in creation order. A controller may be released on another thread.
struct Registry {
    std::mutex mutex;
    // Raw pointers, so being listed keeps no controller alive; the destructor erases its entry
    // under the mutex.
    std::vector<ViewController*> controllers;
};
Registry& registry() {
    static Registry r;
    return r;
}

// The lowest-numbered orientation in the mask wins. An empty mask gives Unknown, which callers
// take as "do not rotate".
int firstOrientationIn(unsigned mask) {
    for (int o = kInterfaceOrientationPortrait; o <= kInterfaceOrientationLandscapeLeft; ++o)
        if (maskContains(mask, o)) return o;
    return kInterfaceOrientationUnknown;
}

}  // namespace

// The constructor is protected, so make_shared could not reach it. Shared ownership is required
// because sharedController relies on shared_from_this.
std::shared_ptr<ViewController> ViewController::create() {
    return std::shared_ptr<ViewController>(new ViewController());
}

ViewController::ViewController() {
    std::lock_guard lock(registry().mutex);
    registry().controllers.push_back(this);
}

ViewController::~ViewController() {
    std::lock_guard lock(registry().mutex);
    std::erase(registry().controllers, this);
}

std::vector<std::shared_ptr<ViewController>> ViewController::liveControllers() {
    // Declared before the lock so that it is destroyed after the unlock: dropping a last reference
    // here runs the destructor, which takes the same mutex.
    std::vector<std::shared_ptr<ViewController>> live;
    std::lock_guard lock(registry().mutex);
    for (ViewController* controller : registry().controllers) {
        // A controller whose last owner is letting go right now reads as gone.
        auto strong = controller->weak_from_this().lock();
        if (strong) live.push_back(std::static_pointer_cast<ViewController>(std::move(strong)));
    }
    return live;
}

std::shared_ptr<View> ViewController::view() {
    // loadingView_ stops a loadView that calls view() from recursing; it gets the current view_,
    // possibly null. A view set beforehand skips loading, and viewDidLoad with it.
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        // Covers an overridden loadView that sets no view.
        if (!view_) setView(View::create(Screen::mainScreen().bounds()));
        loadingView_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() { setView(View::create(Screen::mainScreen().bounds())); }

void ViewController::setView(const std::shared_ptr<View>& view) {
    view_ = view;
    if (view_) view_->attachController(sharedController());
}

int ViewController::interfaceOrientation() const { return Application::sharedApplication().statusBarOrientation(); }

unsigned ViewController::supportedInterfaceOrientations() { return kInterfaceOrientationMaskAllButUpsideDown; }

int ViewController::preferredInterfaceOrientationForPresentation() {
    return Application::sharedApplication().statusBarOrientation();
}

bool ViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return maskContains(supportedInterfaceOrientations(), orientation);
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
    if (!view_) return nullptr;
    return view_->superview();
}

std::vector<std::shared_ptr<ViewController>> ViewController::presentationChain() {
    std::vector<std::shared_ptr<ViewController>> chain{sharedController()};
    // With A presenting B presenting C, A yields {A, B, C} and C yields {C}, so the result is
    // never empty and back() is the topmost. The search ends the walk if the links form a loop.
    while (auto next = chain.back()->presented_) {
        if (std::find(chain.begin(), chain.end(), next) != chain.end()) break;
        chain.push_back(next);
    }
    return chain;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parentViewController().get() == this) return;
    // Leaving the old parent comes first, since it resets parent_ and keeps the child in one
    // children_ list at a time.
    child->removeFromParentViewController();
    children_.push_back(child);
    child->parent_ = sharedController();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    parent_.reset();
    if (!parent) return;
    // Holds a reference across the erase, as the parent's list may own the last other one.
    auto self = sharedController();
    std::erase(parent->children_, self);
}

void ViewController::adjustOrientationForPresentation() {
    Application& app = Application::sharedApplication();
    const unsigned mask = supportedInterfaceOrientations() & app.supportedInterfaceOrientations();
    const int preferred = preferredInterfaceOrientationForPresentation();
    if (maskContains(mask, app.statusBarOrientation())) return;
    // The default preference is the status bar's orientation, which has just failed the mask test.
    // A landscape-only controller shown in portrait therefore falls through to the first landscape
    // value in the mask.
    const int target = maskContains(mask, preferred) ? preferred : firstOrientationIn(mask);
    if (target != kInterfaceOrientationUnknown) app.rotateInterfaceTo(target, false);
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    // Every refusal returns before any link changes, and the completion is dropped.
    if (!controller || controller.get() == this) return;
    if (presented_) {
        systemLog("Warning: Attempt to present a view controller on one which is already presenting");
        return;
    }
    if (controller->presentingViewController()) {
        systemLog("Warning: Attempt to present a view controller that is already presented");
        return;
    }
    auto window = view()->window();
    if (!window) {
        systemLog("Warning: Attempt to present a view controller on one whose view is not in the window hierarchy");
        return;
    }
    auto self = sharedController();
    presented_ = controller;
    controller->presenting_ = self;
    controller->beingPresented_ = true;
    controller->adjustOrientationForPresentation();

    viewWillDisappear(animated);
    auto presentedView = controller->view();
    window->addSubview(presentedView);
    Application::sharedApplication().relayoutControllerViews();
    controller->viewWillAppear(animated);

    // The task holds both controllers strongly, so they outlive the wait for the main loop.
    RunLoop::main().post([self, controller, animated, completion = std::move(completion)] {
        self->finishPresentation(controller, animated, completion);
    });
}

void ViewController::finishPresentation(const std::shared_ptr<ViewController>& presented, bool animated,
                                        const std::function<void()>& completion) {
    // If a dismissal has already cleared the link or the flag, the appearance hooks are skipped
    // but the completion still runs.
    if (presented_ == presented && presented->beingPresented_) {
        presented->beingPresented_ = false;
        presented->viewDidAppear(animated);
        viewDidDisappear(animated);
    }
    if (completion) completion();
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    std::shared_ptr<ViewController> presenter;
    std::shared_ptr<ViewController> first;
    // With A presenting B presenting C, a call on A removes B and C, a call on B removes C, and a
    // call on C removes C itself.
    if (presented_) {
        presenter = sharedController();
        first = presented_;
    } else if (auto presenting = presentingViewController()) {
        presenter = presenting;
        first = sharedController();
    } else {
        return;  // nothing presented, not presented: nothing to do
    }
    // A repeated call while the dismissal is pending is ignored, along with its completion.
    if (first->beingDismissed_) return;
    const auto leaving = first->presentationChain();
    for (const auto& controller : leaving) controller->beingDismissed_ = true;
    // Of the leaving controllers, the topmost alone gets the disappearance hooks.
    leaving.back()->viewWillDisappear(animated);
    presenter->viewWillAppear(animated);
    RunLoop::main().post([presenter, leaving, animated, completion = std::move(completion)] {
        presenter->finishDismissal(leaving, animated, completion);
    });
}

void ViewController::finishDismissal(const std::vector<std::shared_ptr<ViewController>>& leaving, bool animated,
                                     const std::function<void()>& completion) {
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
        const auto& controller = *it;
        // Avoids view(), which would load a view just to remove it.
        if (!controller->isViewLoaded()) continue;
        auto view = controller->view_;
        // A view that has been placed inside some other view stays there.
        if (std::dynamic_pointer_cast<Window>(view->superview())) view->removeFromSuperview();
        view->setQuarterTurns(0);
    }
    if (presented_ == leaving.front()) presented_.reset();
    // Cleared before the hooks below, so viewDidAppear may already present something new.
    for (const auto& controller : leaving) {
        controller->presenting_.reset();
        controller->presented_.reset();
        controller->beingDismissed_ = false;
        controller->beingPresented_ = false;
    }
    leaving.back()->viewDidDisappear(animated);
    viewDidAppear(animated);

    // The controller shown again may not allow the orientation the dismissed one used.
    Application& app = Application::sharedApplication();
    // Looked up after the hooks, so a controller presented from viewDidAppear is the one whose
    // mask counts.
    const auto top = presentationChain().back();
    const unsigned mask = top->supportedInterfaceOrientations() & app.supportedInterfaceOrientations();
    if (!maskContains(mask, app.statusBarOrientation())) {
        const int preferred = top->preferredInterfaceOrientationForPresentation();
        const int target = maskContains(mask, preferred) ? preferred : firstOrientationIn(mask);
        if (target != kInterfaceOrientationUnknown) app.rotateInterfaceTo(target, false);
    }
    if (completion) completion();
}

}  // namespace brontalzel::platform
