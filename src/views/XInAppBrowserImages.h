#pragma once

namespace brontalzel {

// The in-app browser's built-in toolbar icons: PNG files of 48 by 48 pixels,
// 8-bit RGBA, a blue line glyph on a transparent background, each with its
// length in bytes. Made by scripts/browser-icons.py.
extern const unsigned char XInAppBrowserStopButtonImage_png[];     // a cross
extern const unsigned int XInAppBrowserStopButtonImage_png_len;
extern const unsigned char XInAppBrowserBackButtonImage_png[];     // a left-pointing chevron
extern const unsigned int XInAppBrowserBackButtonImage_png_len;
extern const unsigned char XInAppBrowserForwardButtonImage_png[];  // a right-pointing chevron
extern const unsigned int XInAppBrowserForwardButtonImage_png_len;
extern const unsigned char XInAppBrowserReloadButtonImage_png[];   // a circular arrow
extern const unsigned int XInAppBrowserReloadButtonImage_png_len;
extern const unsigned char XInAppBrowserActionButtonImage_png[];   // a tray with an upward arrow
extern const unsigned int XInAppBrowserActionButtonImage_png_len;

}  // namespace brontalzel
