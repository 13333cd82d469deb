#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/foundation/Error.h"

namespace brontalzel {

// The domain of every error the library makes itself. Platform errors keep
// their own domain and code.
inline constexpr const char* XAdErrorDomain = "com.BrontalZel.BrontalZelSDK";

enum XAdErrorCode : int64_t {
    XAdErrorCodeIgnored = 306,  // never made; a failure with it causes no callback
    XAdErrorCodeContentNotAvailable = 1001,
    XAdErrorCodeNoAd = 1002,
    XAdErrorCodeNoNetwork = 1003,
    XAdErrorCodeInvalidURI = 1004,
    XAdErrorCodeUserCancelled = 1005,
    XAdErrorCodeInvalidImageData = 1006,
    XAdErrorCodeRenderingInterrupted = 1007,
    XAdErrorCodeMediationFailed = 1008,
    // 1009 is not used.
    XAdErrorCodeMissingTrackingData = 1010,
    XAdErrorCodeInvalidXMLFormat = 1011,
    XAdErrorCodeInvalidURL = 1012,
};

// Every fixed message, each belonging to one code. Several codes have more
// than one: each raising place names its own.
enum class XAdErrorMessage {
    ContentNotAvailable,                // 1001
    NoAdsAvailableFromServer,           // 1002, ad manager: no renderer took the answer
    EmptyGifResponse,                   // 1002, ad manager: the server's empty marker
    NoAdRecievedFromServer,             // 1002, ad view: the ad manager reported an empty ad
    NoAdReceivedFromServer,             // 1002, interstitial controller
    NetworkNotAvailable,                // 1003
    InvalidURI,                         // 1004
    UserCancelled,                      // 1005
    InvalidImageData,                   // 1006
    RenderingInterrupted,               // 1007
    MediationNotEnabled,                // 1008, mediation coordinator
    MediationPlacementIdNotSet,         // 1008, mediation coordinator
    MediationBannerSizeNotSet,          // 1008, mediation coordinator
    MediationClassesMissing,            // 1008, mediation adapters
    MediationInterstitialDidLoadMissing,  // 1008, ad view
    MediationPrerollNotSupported,       // 1008, ad view
    MissingTrackingData,                // 1010
    InvalidXMLFormat,                   // 1011
    InvalidXMLURL,                      // 1012, VAST reader
    InvalidMovieURL,                    // 1012, media file check
};

struct XAdErrorMessageEntry {
    XAdErrorMessage message;
    XAdErrorCode code;
    const char* text;
};

// The table of codes and messages, in code order.
std::span<const XAdErrorMessageEntry> xAdErrorMessageTable();
const XAdErrorMessageEntry& xAdErrorEntry(XAdErrorMessage message);

// An error of XAdErrorDomain whose one user-information entry is the message
// under the localized-description key.
platform::Error makeXAdError(XAdErrorMessage message);
// The same with a message carried from elsewhere (the VAST reader's own).
platform::Error makeXAdError(XAdErrorCode code, const std::string& message);

// The user-information key of an error's readable message.
inline constexpr const char* kXAdLocalizedDescriptionKey = "NSLocalizedDescription";

}  // namespace brontalzel
