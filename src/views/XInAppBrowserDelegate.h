#pragma once

#include <functional>

#include "platform/foundation/Error.h"

namespace brontalzel {

class XInAppBrowser;

// What the in-app browser tells its opener (an ad view or a VAST video view).
// Every operation is optional: an empty member is one the opener does not
// implement, and the browser skips it. The browser holds this object weakly.
struct XInAppBrowserDelegate {
    // A page load of the web view failed; the error is the web view's own.
    std::function<void(XInAppBrowser* browser, const platform::Error& error)> XInAppBrowserDidFailLoadWithError;
    // The browser has been dismissed (its close button, or the end of the store sheet).
    std::function<void(XInAppBrowser* browser)> XInAppBrowserClose;
    // The browser is about to open a URL outside the application.
    std::function<void(XInAppBrowser* browser)> XInAppBrowserWillLeaveApplication;
};

}  // namespace brontalzel
