#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Url.h"

namespace brontalzel {

namespace platform {
class ViewController;
}

struct XVASTInAppBrowserDelegate;

// The in-app browser as a video view's click-through drives it. The video
// view cannot see the browser itself (it belongs to the ad views), so
// whoever creates the video view supplies an opener that makes one; the
// video view presents and dismisses its controller and gives it the URL.
class XVASTInAppBrowser {
public:
    virtual ~XVASTInAppBrowser() = default;

    // What is presented modally, and dismissed.
    virtual std::shared_ptr<platform::ViewController> viewController() = 0;
    // Loads the URL; call it after the presentation (before, it is only kept).
    virtual void setURL(const platform::Url& url) = 0;
};

// Makes the browser of one video view, reporting to `delegate` (held
// weakly). Called once, at the view's first click-through to the browser;
// the view keeps the result for its life.
using XVASTInAppBrowserOpener =
    std::function<std::shared_ptr<XVASTInAppBrowser>(std::weak_ptr<XVASTInAppBrowserDelegate> delegate)>;

}  // namespace brontalzel
