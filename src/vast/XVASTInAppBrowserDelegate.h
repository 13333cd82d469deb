#pragma once

#include <functional>

#include "platform/foundation/Error.h"

namespace brontalzel {

// What the in-app browser of a video view's click-through reports back,
// relayed by whoever supplies the browser (see XVASTInAppBrowser). Every
// operation is optional; the supplier holds this object weakly.
struct XVASTInAppBrowserDelegate {
    // A page load failed; the error is the web view's own.
    std::function<void(const platform::Error& error)> XInAppBrowserDidFailLoadWithError;
    // The browser has dismissed itself (its close button, or the end of the
    // store sheet it showed).
    std::function<void()> XInAppBrowserClose;
    // The browser is about to open a URL outside the application.
    std::function<void()> XInAppBrowserWillLeaveApplication;
};

}  // namespace brontalzel
