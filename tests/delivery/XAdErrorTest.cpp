/*
 * Pins the table of ad errors and the two ways to build a platform error: from a table message,
 * which brings its own code and text, or from a code with a text supplied by the caller. Both put
 * the text into the description and into the user info under one key. No fixture is needed, as the
 * tests leave no shared state behind.
 */
#include "delivery/XAdError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace brontalzel {
namespace {

using M = XAdErrorMessage;

// The rows repeat the table by hand, so a change to a code or a text has to be made here as well.
// A code does not identify a message: 1002 stands for four of them and 1008 for six. Two texts
// differ only in the spelling of "received" and the final full stop, yet are separate messages.
TEST(XAdErrorTest, EveryMessageWithItsCode) {
    const struct {
        M message;
        int64_t code;
        const char* text;
    } expected[] = {
        {M::ContentNotAvailable, 1001, "Ad cannot be loaded as content not available."},
        {M::NoAdsAvailableFromServer, 1002, "No ads available from Zel server."},
        {M::EmptyGifResponse, 1002, "empty.gif file response received."},
        {M::NoAdRecievedFromServer, 1002, "No Ad recieved from server"},
        {M::NoAdReceivedFromServer, 1002, "No Ad received from server."},
        {M::NetworkNotAvailable, 1003, "Network connectivity not available"},
        {M::InvalidURI, 1004, "URI was not valid."},
        {M::UserCancelled, 1005, "The user canceled the action."},
        {M::InvalidImageData, 1006, "The image could not be initialized from the specified data."},
        {M::RenderingInterrupted, 1007, "Rendering of ad interrupted by publisher."},
        {M::MediationNotEnabled, 1008,
         "Cannot mediate. Please enable mediation at slot level or application level."},
        {M::MediationPlacementIdNotSet, 1008, "Cannot Mediate: PlacementId not set."},
        {M::MediationBannerSizeNotSet, 1008, "Cannot Mediate: BannerWidth or BannerHeight not set."},
        {M::MediationClassesMissing, 1008, "Missing required mediation classes."},
        {M::MediationInterstitialDidLoadMissing, 1008,
         "Failed to retrieve ad from Zel. Cannot mediate as required delegate xAdInterstitialDidLoad is not "
         "implemented."},
        {M::MediationPrerollNotSupported, 1008, "Failed to retrieve ad from Zel. Cannot mediate for Preroll ads."},
        {M::MissingTrackingData, 1010, "Missing tracking data in the XML"},
        {M::InvalidXMLFormat, 1011, "The XML response has an invalid XML format"},
        {M::InvalidXMLURL, 1012, "Invalid URL. Unable to parse XML."},
        {M::InvalidMovieURL, 1012, "Invalid Movie URL."},
    };
    // The loop below visits only the rows written here; equal sizes reveal a table entry that has
    // no row.
    ASSERT_EQ(xAdErrorMessageTable().size(), std::size(expected));
    for (const auto& row : expected) {
        SCOPED_TRACE(row.text);
        const platform::Error error = makeXAdError(row.message);
        EXPECT_EQ(error.domain, "com.BrontalZel.BrontalZelSDK");
        EXPECT_EQ(error.code, row.code);
        EXPECT_EQ(error.localizedDescription, row.text);
        EXPECT_EQ(error.userInfo, (std::map<std::string, std::string>{{"NSLocalizedDescription", row.text}}));
    }
}

TEST(XAdErrorTest, NoCodeOutsideTheTable) {
    // The set folds repeated codes together: 20 entries leave 11 values, with a gap at 1009.
    std::set<int64_t> codes;
    for (const auto& entry : xAdErrorMessageTable()) {
        codes.insert(entry.code);
    }
    EXPECT_EQ(codes, (std::set<int64_t>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1010, 1011, 1012}));
    // This constant lies outside the table, so no table message produces it.
    EXPECT_EQ(XAdErrorCodeIgnored, 306);
}

TEST(XAdErrorTest, CarriedMessageKeepsTheCode) {
    // The caller's text replaces the table's own text for 1011, and the single user info entry
    // shows that nothing else comes along.
    const platform::Error error = makeXAdError(XAdErrorCodeInvalidXMLFormat, "read by the VAST reader");
    EXPECT_EQ(error.domain, XAdErrorDomain);
    EXPECT_EQ(error.code, 1011);
    EXPECT_EQ(error.localizedDescription, "read by the VAST reader");
    EXPECT_EQ(error.userInfo.size(), 1u);
    EXPECT_EQ(error.userInfo.at(kXAdLocalizedDescriptionKey), "read by the VAST reader");
}

}  // namespace
}  // namespace brontalzel
