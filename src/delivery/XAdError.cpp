/*
 * Holds the code and text of each ad error message and builds platform errors from them. The
 * message enumerator is itself the index into one constant table, so a lookup is a plain array
 * access with no search. Checks at compile time keep the table and the enumeration in step. Both
 * ways of making an error end in the overload that takes a code and a text, so they fill the error
 * alike.
 */
#include "delivery/XAdError.h"

#include <array>

namespace brontalzel {
namespace {

using M = XAdErrorMessage;

// A row's place is its key, so a new message goes in at the same position as its enumerator. Codes
// may repeat: four messages share XAdErrorCodeNoAd and differ only in their text, so the code
// alone does not tell which message was meant.
constexpr std::array kTable{
    XAdErrorMessageEntry{M::ContentNotAvailable, XAdErrorCodeContentNotAvailable,
                         "Ad cannot be loaded as content not available."},
    XAdErrorMessageEntry{M::NoAdsAvailableFromServer, XAdErrorCodeNoAd, "No ads available from Zel server."},
    XAdErrorMessageEntry{M::EmptyGifResponse, XAdErrorCodeNoAd, "empty.gif file response received."},
    XAdErrorMessageEntry{M::NoAdRecievedFromServer, XAdErrorCodeNoAd, "No Ad recieved from server"},
    XAdErrorMessageEntry{M::NoAdReceivedFromServer, XAdErrorCodeNoAd, "No Ad received from server."},
    XAdErrorMessageEntry{M::NetworkNotAvailable, XAdErrorCodeNoNetwork, "Network connectivity not available"},
    XAdErrorMessageEntry{M::InvalidURI, XAdErrorCodeInvalidURI, "URI was not valid."},
    XAdErrorMessageEntry{M::UserCancelled, XAdErrorCodeUserCancelled, "The user canceled the action."},
    XAdErrorMessageEntry{M::InvalidImageData, XAdErrorCodeInvalidImageData,
                         "The image could not be initialized from the specified data."},
    XAdErrorMessageEntry{M::RenderingInterrupted, XAdErrorCodeRenderingInterrupted,
                         "Rendering of ad interrupted by publisher."},
    XAdErrorMessageEntry{M::MediationNotEnabled, XAdErrorCodeMediationFailed,
                         "Cannot mediate. Please enable mediation at slot level or application level."},
    XAdErrorMessageEntry{M::MediationPlacementIdNotSet, XAdErrorCodeMediationFailed,
                         "Cannot Mediate: PlacementId not set."},
    XAdErrorMessageEntry{M::MediationBannerSizeNotSet, XAdErrorCodeMediationFailed,
                         "Cannot Mediate: BannerWidth or BannerHeight not set."},
    XAdErrorMessageEntry{M::MediationClassesMissing, XAdErrorCodeMediationFailed,
                         "Missing required mediation classes."},
    XAdErrorMessageEntry{M::MediationInterstitialDidLoadMissing, XAdErrorCodeMediationFailed,
                         "Failed to retrieve ad from Zel. Cannot mediate as required delegate "
                         "xAdInterstitialDidLoad is not implemented."},
    XAdErrorMessageEntry{M::MediationPrerollNotSupported, XAdErrorCodeMediationFailed,
                         "Failed to retrieve ad from Zel. Cannot mediate for Preroll ads."},
    XAdErrorMessageEntry{M::MissingTrackingData, XAdErrorCodeMissingTrackingData, "Missing tracking data in the XML"},
    XAdErrorMessageEntry{M::InvalidXMLFormat, XAdErrorCodeInvalidXMLFormat,
                         "The XML response has an invalid XML format"},
    XAdErrorMessageEntry{M::InvalidXMLURL, XAdErrorCodeInvalidURL, "Invalid URL. Unable to parse XML."},
    XAdErrorMessageEntry{M::InvalidMovieURL, XAdErrorCodeInvalidURL, "Invalid Movie URL."},
};

// The table is indexed by the message enumerators, in their order.
constexpr bool tableFollowsEnumeration() {
    for (size_t index = 0; index < kTable.size(); ++index) {
        if (static_cast<size_t>(kTable[index].message) != index) {
            return false;
        }
    }
    return true;
}
// Two rows swapped by mistake stop the build here; otherwise a lookup would quietly return another
// message's code and text.
static_assert(tableFollowsEnumeration());
// The order check passes for a table whose last rows are missing, so the size is compared too. An
// enumerator added after InvalidMovieURL has to take its place in this line.
static_assert(kTable.size() == static_cast<size_t>(M::InvalidMovieURL) + 1);

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run and nothing is
// copied.
std::span<const XAdErrorMessageEntry> xAdErrorMessageTable() {
    return kTable;
}

// The index is not checked at run time: the argument must be a real enumerator, not a number cast
// to the type.
const XAdErrorMessageEntry& xAdErrorEntry(XAdErrorMessage message) {
    return kTable[static_cast<size_t>(message)];
}

platform::Error makeXAdError(XAdErrorMessage message) {
    const XAdErrorMessageEntry& entry = xAdErrorEntry(message);
    return makeXAdError(entry.code, entry.text);
}

platform::Error makeXAdError(XAdErrorCode code, const std::string& message) {
    platform::Error error = platform::Error::make(XAdErrorDomain, code, message);
    // The text is stored a second time under the description key, for readers that look in
    // `userInfo`. The assignment replaces the whole map, so further entries have to be added after
    // it.
    error.userInfo = {{kXAdLocalizedDescriptionKey, message}};
    return error;
}

}  // namespace brontalzel
