#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace brontalzel::platform {

class ViewController;

// A top-level view. The application lists every live window (in creation order) and knows
// the key one. A window keeps its root view controller, whose view fills it.
class Window : public View {
public:
    static std::shared_ptr<Window> create(const Rect& frame);
    // A window that fills the main screen.
    static std::shared_ptr<Window> create();

    std::shared_ptr<Window> sharedWindow() { return std::static_pointer_cast<Window>(shared_from_this()); }
    std::shared_ptr<Window> window() const override;

    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);

    void makeKeyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    double windowLevel() const { return windowLevel_; }
    void setWindowLevel(double level) { windowLevel_ = level; }

    // A window answers the application.
    std::shared_ptr<Responder> nextResponder() const override;

protected:
    explicit Window(const Rect& frame);

private:
    std::shared_ptr<ViewController> rootViewController_;
    double windowLevel_ = 0;
};

}  // namespace brontalzel::platform
