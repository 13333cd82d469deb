/*
 * Calls the reset of each piece of process-wide UI state in turn; further shared state that tests
 * can change needs a call of its own here.
 */
#include "platform/ui/UserInterfaceReset.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ToolbarAppearance.h"
#include "platform/ui/WebView.h"

namespace brontalzel::platform {

void resetUserInterfaceForTests() {
    AlertView::reset();
    Application::sharedApplication().reset();
    Screen::mainScreen().reset();
    Device::currentDevice().reset();
    ToolbarAppearance::shared().reset();
    WebView::reset();
}

}  // namespace brontalzel::platform
