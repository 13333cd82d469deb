#pragma once

namespace brontalzel {

// Posted by the interstitial controller when it turns, with its interface
// orientation under `XAdInterstitialOrientationKey`; the web view agent and
// the video classes then lay themselves out again.
inline constexpr const char* XAdInterstitialOrientationDidChangeNotification = "XAdInterstitialOrientationDidChange";
inline constexpr const char* XAdInterstitialOrientationKey = "UIInterfaceOrientation";

}  // namespace brontalzel
