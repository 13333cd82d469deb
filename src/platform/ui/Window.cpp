/*
 * Creates top-level views that enter themselves in the shared Application, which also holds the
 * key window, so a window asks there whether it is key.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace brontalzel::platform {

std::shared_ptr<Window> Window::create(const Rect& frame) {
    auto window = std::shared_ptr<Window>(new Window(frame));
    // Done here and not in the constructor, where no shared_ptr to the window exists yet.
    Application::sharedApplication().registerWindow(window);
    return window;
}

std::shared_ptr<Window> Window::create() { return create(Screen::mainScreen().bounds()); }

Window::Window(const Rect& frame) : View(frame) {}

std::shared_ptr<Window> Window::window() const {
    return std::static_pointer_cast<Window>(std::const_pointer_cast<Responder>(shared_from_this()));
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    if (controller == rootViewController_) return;
    auto previous = rootViewController_;
    rootViewController_ = controller;
    // The old view is removed only if it still sits directly in this window; one that has moved
    // elsewhere stays there. A view that was never loaded is not asked for.
    if (previous && previous->isViewLoaded() && previous->view()->superview().get() == this)
        previous->view()->removeFromSuperview();
    if (!controller) return;
    auto view = controller->view();
    view->setQuarterTurns(0);
    view->setFrame(bounds());
    addSubview(view);
    // Comes last, once the new view is in the window with its turns cleared and its frame set.
    Application::sharedApplication().relayoutControllerViews();
}

void Window::makeKeyWindow() { Application::sharedApplication().setKeyWindow(sharedWindow()); }

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

bool Window::isKeyWindow() const { return Application::sharedApplication().keyWindow().get() == this; }

std::shared_ptr<Responder> Window::nextResponder() const {
    return Application::sharedApplication().shared_from_this();
}

}  // namespace brontalzel::platform
