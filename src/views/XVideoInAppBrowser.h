#pragma once

#include <memory>

#include "platform/foundation/Url.h"
#include "vast/XVASTInAppBrowser.h"

namespace brontalzel {

class XInAppBrowser;
struct XInAppBrowserDelegate;
struct XVASTInAppBrowserDelegate;

// The library's in-app browser as a video view's click-through drives it:
// the video view presents the browser's controller and gives it the URL; the
// browser's reports go on to the video view.
class XVideoInAppBrowser : public XVASTInAppBrowser {
public:
    // Reports to `delegate`, held weakly.
    static std::shared_ptr<XVideoInAppBrowser> create(std::weak_ptr<XVASTInAppBrowserDelegate> delegate);
    // What a video view is given to make its browser with.
    static XVASTInAppBrowserOpener opener();

    std::shared_ptr<platform::ViewController> viewController() override;
    void setURL(const platform::Url& url) override;

    const std::shared_ptr<XInAppBrowser>& browser() const { return browser_; }

private:
    explicit XVideoInAppBrowser(std::weak_ptr<XVASTInAppBrowserDelegate> delegate);

    // What the browser hears; it holds this weakly.
    std::shared_ptr<XInAppBrowserDelegate> browserDelegate_;
    std::shared_ptr<XInAppBrowser> browser_;
};

}  // namespace brontalzel
