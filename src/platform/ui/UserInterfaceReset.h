#pragma once

namespace brontalzel::platform {

// Tests: puts the whole UI platform back to its first state: the application (no windows,
// status bar shown in portrait, active, no URL handlers, no background tasks, no system
// observers), the main screen (320 by 568 at scale 2), the device (portrait, system "7.1",
// no orientation notifications), the toolbar appearance, the pending alerts and the web
// view's user agent and instance count.
void resetUserInterfaceForTests();

}  // namespace brontalzel::platform
