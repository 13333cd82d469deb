/*
 * Adapts the in-app browser to the interface a video view drives. Presentation and URL calls go
 * straight down to the browser, while its reports come back through a table of callbacks filled in
 * by the constructor. That table is a member because the browser holds it weakly: without this
 * owner the reports would stop.
 */
#include "views/XVideoInAppBrowser.h"

#include <utility>

#include "vast/XVASTInAppBrowserDelegate.h"
#include "views/XInAppBrowser.h"
#include "views/XInAppBrowserDelegate.h"

namespace brontalzel {

std::shared_ptr<XVideoInAppBrowser> XVideoInAppBrowser::create(std::weak_ptr<XVASTInAppBrowserDelegate> delegate) {
    return std::shared_ptr<XVideoInAppBrowser>(new XVideoInAppBrowser(std::move(delegate)));
}

XVASTInAppBrowserOpener XVideoInAppBrowser::opener() {
    return [](std::weak_ptr<XVASTInAppBrowserDelegate> delegate) -> std::shared_ptr<XVASTInAppBrowser> {
        return create(std::move(delegate));
    };
}

// Each report goes on while the video view's protocol object lives.
XVideoInAppBrowser::XVideoInAppBrowser(std::weak_ptr<XVASTInAppBrowserDelegate> delegate)
    : browserDelegate_(std::make_shared<XInAppBrowserDelegate>()) {
    browserDelegate_->XInAppBrowserDidFailLoadWithError = [delegate](XInAppBrowser*, const platform::Error& error) {
        // The lock keeps the receiver alive for the call; the second test matters because calling
        // an empty std::function throws.
        if (const auto to = delegate.lock(); to && to->XInAppBrowserDidFailLoadWithError) {
            to->XInAppBrowserDidFailLoadWithError(error);
        }
    };
    browserDelegate_->XInAppBrowserClose = [delegate](XInAppBrowser*) {
        if (const auto to = delegate.lock(); to && to->XInAppBrowserClose) to->XInAppBrowserClose();
    };
    browserDelegate_->XInAppBrowserWillLeaveApplication = [delegate](XInAppBrowser*) {
        if (const auto to = delegate.lock(); to && to->XInAppBrowserWillLeaveApplication) {
            to->XInAppBrowserWillLeaveApplication();
        }
    };
    // Created last, so the browser starts with its callbacks already filled in.
    browser_ = XInAppBrowser::create(browserDelegate_);
}

std::shared_ptr<platform::ViewController> XVideoInAppBrowser::viewController() { return browser_; }

void XVideoInAppBrowser::setURL(const platform::Url& url) { browser_->setURL(url); }

}  // namespace brontalzel
