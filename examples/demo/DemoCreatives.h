#pragma once

#include <functional>
#include <string>

namespace demo {

// The ads the embedded server serves, all written for this demo. `at` turns
// a path of the server into its full URL.
namespace creatives {

using UrlOf = std::function<std::string(const std::string& path)>;

// An HTML banner that speaks MRAID: a tap expands it, the expanded ad has a
// link to the advertiser's page and a close control.
std::string mraidBannerHtml(const UrlOf& at);
// The advertiser's landing page, with a link to its app on the App Store.
std::string landingPageHtml(const std::string& scenario);
// A 320 by 50 PNG, the banner's size, painted here.
const std::string& bannerPng();
// Where the landing page's store link goes.
std::string appStoreLink();

// A VAST in-line ad: a 30-second linear video, its impression, quartile and
// click tracking on the server, the media file `mediaPath`.
std::string vastInline(const UrlOf& at, const std::string& scenario, const std::string& mediaPath);
// A VAST wrapper leading to `tagPath`, with an impression and a start event of its own.
std::string vastWrapper(const UrlOf& at, const std::string& scenario, const std::string& tagPath);
// The length of the demo's video, in seconds.
inline constexpr double kVideoSeconds = 30;

// The server's client-side mediation marker.
std::string mediationMarker(const std::string& placementId);
// The server's own "no ad" answer: a link around its empty.gif.
std::string emptyMarker(const UrlOf& at);

}  // namespace creatives
}  // namespace demo
