#pragma once

#include <cstdint>

namespace brontalzel {

// The kind of ad an ad view shows, written by the ad manager once it knows
// what an answer holds (and set to preroll by the ad view when the host
// hands it a movie player). It stays until something writes it again.
enum XMobileAdSubType : int32_t {
    XMobileAdSubTypeNone = 0,
    XMobileAdSubTypeImage = 1,
    XMobileAdSubTypeRichMediaBanner = 2,
    XMobileAdSubTypeRichMediaInterstitial = 3,
    XMobileAdSubTypeVideoInterstitial = 4,
    // VAST video in an ad view that is not an interstitial.
    XMobileAdSubTypePreroll = 5,
    XMobileAdSubTypeRedirectImageBanner = 6,
    XMobileAdSubTypeRedirectHTMLBanner = 7,
    // Image or HTML reached by a redirect, in an interstitial.
    XMobileAdSubTypeRedirectInterstitial = 8,
};

// The image and HTML kinds (every kind but none and the two video ones).
constexpr bool isImageOrHTMLSubType(XMobileAdSubType subType) {
    switch (subType) {
        case XMobileAdSubTypeImage:
        case XMobileAdSubTypeRichMediaBanner:
        case XMobileAdSubTypeRichMediaInterstitial:
        case XMobileAdSubTypeRedirectImageBanner:
        case XMobileAdSubTypeRedirectHTMLBanner:
        case XMobileAdSubTypeRedirectInterstitial:
            return true;
        default:
            return false;
    }
}

}  // namespace brontalzel
