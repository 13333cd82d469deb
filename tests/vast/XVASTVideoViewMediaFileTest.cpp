/*
 * Tests how the video view chooses a media file from an ad and how it checks the chosen address
 * before playing it. The choice rows build an ad in memory with rootWith, set a mode and a target
 * width, and compare the whole list that videoURLFromVASTAd returns. The check rows script an
 * answer of the loopback server and compare the error that checkMediaFile gives back. The last two
 * tests join these steps: one takes a document through to a playing ad, the other starts on an
 * address for which no answer is scripted.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdError.h"
#include "delivery/XMobileAdSubType.h"
#include "platform/foundation/Error.h"
#include "vast/XVASTVideoViewTest.h"

namespace brontalzel::test {
namespace {

using Texts = std::vector<std::string>;
using Creatives = std::vector<std::vector<MediaFileSpec>>;

// One creative per list of files; an empty list is a linear without MediaFiles.
std::shared_ptr<XVASTAd> rootWith(const Creatives& creatives) {
    // The lists creativesArray and linearAds are used below without being made here, so the
    // constructors of XInlineAd and XCreative have to supply them.
    auto root = std::make_shared<XVASTAd>();
    root->inlineAd = std::make_shared<XInlineAd>();
    for (const auto& files : creatives) {
        auto creative = std::make_shared<XCreative>();
        if (!files.empty()) creative->linearAds->mediaFilesArray = makeXVASTList<std::shared_ptr<XMediaFile>>();
        for (const auto& spec : files) {
            auto file = std::make_shared<XMediaFile>();
            file->type = spec.type;
            // An empty width or URL leaves the member as constructed, which is how a row states a
            // file without that value.
            if (!spec.width.empty()) file->width = spec.width;
            if (!spec.url.empty()) file->mediaFileURL = spec.url;
            creative->linearAds->mediaFilesArray->push_back(file);
        }
        root->inlineAd->creativesArray->push_back(creative);
    }
    return root;
}

constexpr const char* kMP4 = "video/mp4";
// The choice test compares the row's mode with the fixture's kInterstitial, so this has to be the
// same number, 4; otherwise the target width would go to the host player instead of the view's
// frame.
constexpr int kInterstitialMode = XMobileAdSubTypeVideoInterstitial;
constexpr int kPrerollMode = XMobileAdSubTypePreroll;
// The number in the name is both the declared width and the file name, so an expected list can be
// read as a list of widths.
const MediaFileSpec k320{kMP4, "320", "http://m.example/320.mp4"};
const MediaFileSpec k640{kMP4, "640", "http://m.example/640.mp4"};

// The name becomes part of the test's name, so it has to be unique within the table and made of
// letters, digits or underscores.
struct MediaCase {
    const char* name;
    int mode;
    // Play mode 4: the view's width; play mode 5: the host player's view
    // width, none for no host player.
    std::optional<double> targetWidth;
    // The outer list holds creatives and the inner ones files: two files in one inner list compete
    // for the choice, while two inner lists make two creatives.
    Creatives creatives;
    // The chosen URL comes first and then the listed files, so a chosen file shows up twice.
    Texts expected;
};

// Deriving from the fixture gives each row its own server, host player and view, so no width or
// mode carries over.
class XVASTVideoViewMediaChoiceTest : public XVASTVideoViewTest, public ::testing::WithParamInterface<MediaCase> {};

TEST_P(XVASTVideoViewMediaChoiceTest, TheBestFitComesFirstThenEveryMP4InDocumentOrder) {
    const MediaCase& row = GetParam();
    view = XVASTVideoView::create();
    view->setMobileAdSubTypes(row.mode);
    // An interstitial row must have a target width, since it is read without a test. A preroll row
    // without one leaves the view with no host player, even though the fixture has made one.
    if (row.mode == kInterstitial) {
        view->setFrame(platform::Rect(0, 0, *row.targetWidth, 568));
    } else if (row.targetWidth) {
        hostPlayer->view()->setFrame(platform::Rect(0, 0, *row.targetWidth, 180));
        view->setMoviePlayerInstance(hostPlayer);
    }
    EXPECT_EQ(row.expected, view->videoURLFromVASTAd(rootWith(row.creatives)));
}

// The expected choices agree with one rule: take the narrowest file at least as wide as the
// target, or the widest if none is. With files of 320 and 640, a target of 400 gives 640 although
// 320 is nearer, 200 gives 320, and 800 gives 640. When two files count as equally wide, the later
// one is chosen. The type is compared with its case, so the capital one loses even with an exact
// width.
INSTANTIATE_TEST_SUITE_P(
    Files, XVASTVideoViewMediaChoiceTest,
    ::testing::Values(
        MediaCase{"FirstWiderForAWideView",
                  kInterstitialMode,
                  1024,
                  {{{kMP4, "480", "http://m.example/480.mp4"}, {kMP4, "1280", "http://m.example/1280.mp4"}}},
                  {"http://m.example/1280.mp4", "http://m.example/480.mp4", "http://m.example/1280.mp4"}},
        MediaCase{"ExactFit", kInterstitialMode, 320, {{k640, k320}}, {k320.url, k640.url, k320.url}},
        MediaCase{"BetweenTakesTheWider", kInterstitialMode, 400, {{k320, k640}}, {k640.url, k320.url, k640.url}},
        MediaCase{"WiderThanAllTakesTheWidest", kInterstitialMode, 800, {{k320, k640}}, {k640.url, k320.url, k640.url}},
        MediaCase{"NarrowerThanAllTakesTheNarrowest", kInterstitialMode, 200, {{k640, k320}},
                  {k320.url, k640.url, k320.url}},
        MediaCase{"CapitalTypeIsNeitherListedNorChosen",
                  kInterstitialMode,
                  320,
                  {{{"VIDEO/MP4", "320", "http://m.example/caps.mp4"}, k640}},
                  {k640.url, k640.url}},
        MediaCase{"OtherTypesAreLeftOut",
                  kInterstitialMode,
                  320,
                  {{{"video/3gpp", "320", "http://m.example/320.3gp"}, k640}},
                  {k640.url, k640.url}},
        MediaCase{"PrerollWithoutHostPlayerTakesTheNarrowest", kPrerollMode, std::nullopt, {{k640, k320}},
                  {k320.url, k640.url, k320.url}},
        MediaCase{"PrerollMeasuresTheHostsPlayer", kPrerollMode, 640, {{k320, k640}}, {k640.url, k320.url, k640.url}},
        // Widths that read as no number count 0; equal widths keep their order.
        MediaCase{"UnreadableWidthsCountZero",
                  kInterstitialMode,
                  0,
                  {{{kMP4, "wide", "http://m.example/a.mp4"}, {kMP4, "", "http://m.example/b.mp4"}}},
                  {"http://m.example/b.mp4", "http://m.example/a.mp4", "http://m.example/b.mp4"}},
        // A chosen file without a URL puts nothing in front.
        MediaCase{"ChosenWithoutURL", kInterstitialMode, 320, {{{kMP4, "320", ""}, k640}}, {k640.url}},
        // Every creative lists its files; only the last one's are candidates.
        MediaCase{"OnlyTheLastCreativeIsChosenFrom",
                  kInterstitialMode,
                  320,
                  {{k320}, {k640}},
                  {k640.url, k320.url, k640.url}},
        MediaCase{"LastCreativeWithoutFilesChoosesNothing", kInterstitialMode, 320, {{k320}, {}}, {k320.url}},
        MediaCase{"NoCreative", kInterstitialMode, 320, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers an absent ad, an ad without its inline part and a null creatives list; the NoCreative row
// above has a list that is merely empty.
TEST_F(XVASTVideoViewTest, NoRootOrNoInLineAdGivesNoMediaFile) {
    view = XVASTVideoView::create();
    EXPECT_TRUE(view->videoURLFromVASTAd(nullptr).empty());
    EXPECT_TRUE(view->videoURLFromVASTAd(std::make_shared<XVASTAd>()).empty());
    // Starts with a file that would be found, so that only the removal of the list explains the
    // empty result.
    auto withoutList = rootWith({{k320}});
    withoutList->inlineAd->creativesArray = nullptr;
    EXPECT_TRUE(view->videoURLFromVASTAd(withoutList).empty());
}

// --- The HEAD check ---

struct CheckCase {
    const char* name;
    // Set on the server before the check runs, as the check blocks until it has its answer.
    ScriptedAnswer answer;
    std::optional<int64_t> errorCode;  // none: the file may be played
    // Read only when an error is expected; rows that pass leave it empty.
    const char* errorDomain;
    // Null leaves the error's text uncompared.
    const char* errorText;
};

class XVASTVideoViewMediaCheckTest : public XVASTVideoViewTest, public ::testing::WithParamInterface<CheckCase> {};

// A 500 answer still lets the file play, while a 404 becomes an error of the ad domain and a lost
// connection one of the URL domain.
TEST_P(XVASTVideoViewMediaCheckTest, OnlyATransportErrorOrANotFoundStopsTheFile) {
    const CheckCase& row = GetParam();
    server->answer("/checked.mp4", row.answer);
    makeView(kInterstitial);

    const auto failure = view->checkMediaFile(at("/checked.mp4"));

    // The count is asserted before front() is used, and one request also shows that the check
    // neither repeats itself nor goes on to fetch the file.
    ASSERT_EQ(1u, server->requestsTo("/checked.mp4").size());
    EXPECT_EQ("HEAD", server->requestsTo("/checked.mp4").front().method);
    // Stops on a mismatch, so below this line a missing failure was expected and a present one has
    // a code to compare with.
    ASSERT_EQ(row.errorCode.has_value(), failure.has_value());
    if (!failure) return;
    EXPECT_EQ(*row.errorCode, failure->code);
    EXPECT_EQ(row.errorDomain, failure->domain);
    if (row.errorText) {
        EXPECT_EQ(row.errorText, failure->localizedDescription);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, XVASTVideoViewMediaCheckTest,
    ::testing::Values(CheckCase{"Ok", ScriptedAnswer::text("", 200), std::nullopt, "", nullptr},
                      CheckCase{"ServerErrorStillPlays", ScriptedAnswer::text("", 500), std::nullopt, "", nullptr},
                      CheckCase{"NotFound", ScriptedAnswer::text("", 404), XAdErrorCodeInvalidURL, XAdErrorDomain,
                                "Invalid Movie URL."},
                      CheckCase{"DroppedConnection",
                                [] {
                                    ScriptedAnswer dropped;
                                    dropped.dropConnection = true;
                                    return dropped;
                                }(),
                                platform::kURLErrorNetworkConnectionLost, platform::kURLErrorDomain, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XVASTVideoViewTest, TheMediaCheckIsBoundedAndRefusesOtherSchemes) {
    makeView(kInterstitial);
    std::vector<platform::HttpRequest> sent;
    // Records each request and then passes it on, so the real client still decides the outcome.
    // The list is captured by reference, so this hook must not run after the test body ends.
    view->setSynchronousLoad([&sent](const platform::HttpRequest& request) {
        sent.push_back(request);
        return platform::HttpClient::shared().sendSync(request);
    });

    // Both addresses are expected to reach the loader: the first is well formed with a scheme the
    // client does not support, the second is no URL.
    const auto refused = view->checkMediaFile("ftp://media.example/ad.mp4");
    const auto unformed = view->checkMediaFile("not a url");

    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(platform::HttpMethod::Head, sent[0].method);
    // A synchronous load holds up its caller, so the request has to carry the view's own time
    // limit.
    EXPECT_EQ(XVASTVideoView::kSynchronousCheckTimeout, sent[0].timeoutInterval);
    ASSERT_TRUE(refused);
    EXPECT_EQ(platform::kURLErrorUnsupportedURL, refused->code);
    ASSERT_TRUE(unformed);
    EXPECT_EQ(platform::kURLErrorDomain, unformed->domain);
    EXPECT_EQ(0u, server->requestCount());
}

TEST_F(XVASTVideoViewTest, ACheckedFileIsPlayedWithItsTrackingList) {
    // The two empty options are the click-through address and the skip offset.
    const std::string document = inlineDocument(
        linearCreative({{{kMP4, "320", adVideo()}}, {{"start", at("/t/start")}}, std::nullopt, std::nullopt}));
    startAd(kInterstitial, document);

    EXPECT_EQ(adVideo(), view->movieURL()->absoluteString());
    ASSERT_TRUE(view->VASTResponseEventTrackingArray());
    EXPECT_EQ(1u, view->VASTResponseEventTrackingArray()->size());
    EXPECT_EQ(adVideo(), adPlayer()->contentURL()->absoluteString());
    EXPECT_EQ((Texts{"vastVideoAdDidLoad"}), recorder->calls);
    // The check and the media also use this server, but only paths under /t/ are returned here.
    EXPECT_EQ((Texts{"/t/start"}), trackingPaths());
}

TEST_F(XVASTVideoViewTest, AMissingFileIsNotPlayed) {
    makeView(kInterstitial);
    const auto root = read(inlineDocument(
        linearCreative({{{kMP4, "320", at("/missing.mp4")}}, {{"start", at("/t/start")}}, std::nullopt, std::nullopt})));

    // Called directly, because startOn asserts success. Draining the loop afterwards gives a late
    // report or player the time to appear before their absence is tested.
    const auto failure = view->startWithMediaFile(at("/missing.mp4"), root);
    loop().drain();

    ASSERT_TRUE(failure);
    EXPECT_EQ(XAdErrorCodeInvalidURL, failure->code);
    // The returned error is the only sign of failure: no player wrapper is made, no address is
    // kept and the owner is told nothing.
    EXPECT_FALSE(view->mpMoviePlayer());
    EXPECT_FALSE(view->movieURL());
    EXPECT_TRUE(recorder->calls.empty());
}

}  // namespace
}  // namespace brontalzel::test
