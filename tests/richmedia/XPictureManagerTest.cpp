/*
 * Exercises XPictureManager from the command that carries a picture URL to the file in the photo
 * album or the error at the delegate. storePicture() checks the URL and shows an alert; a click on
 * that alert either reports a cancel or starts a download, whose end leads to PhotoAlbum or to the
 * delegate's callback. The fixture stands in for the outside world with a loopback server, a
 * temporary folder as the album and a delegate that records errors and senders. Alerts, album,
 * HTTP client and main run loop are shared by the whole process, so they are reset around each
 * test, and downloads must end before results are read.
 */
#include "richmedia/XPictureManager.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RichMediaTest.h"
#include "delivery/XAdError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlError.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "support/LoopbackServer.h"

namespace brontalzel {
namespace {

using platform::AlertView;
using platform::Error;
using platform::PhotoAlbum;
using test::LoopbackServer;
using test::ScriptedAnswer;
using Parameters = std::map<std::string, std::string>;

// These are positions in the alert and also what alertViewClickedButtonAtIndex() receives. Decline
// is the alert's cancel button too, so swapping the two would turn each confirmed test into a
// cancelled one.
constexpr int64_t kDeclineButton = 0;
constexpr int64_t kAcceptButton = 1;

// A PNG whose pixel (x, y) is (x * 40, y * 40, 90, 255).
std::string makePng(int width, int height) {
    // The cast comes first so that the product is computed in size_t and not in int. With four
    // bytes a pixel, the 5 by 3 picture takes 60 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows follow each other without padding: in a picture 5 wide, pixel (2, 1) starts at
            // byte (1 * 5 + 2) * 4 = 28.
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // The cast wraps above 255, so colours stay distinct only up to x = 6 (240). The
            // largest picture used here reaches x = 4, which gives 160.
            p[0] = static_cast<uint8_t>(x * 40);
            p[1] = static_cast<uint8_t>(y * 40);
            p[2] = 90;
            p[3] = 255;
        }
    std::string out;
    // The encoder takes a plain function pointer, so the lambda captures nothing and gets the
    // string through the context pointer. It appends because the encoder may deliver the output in
    // several pieces. The last argument is the row stride in bytes, which must match the unpadded
    // rows above.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data), static_cast<size_t>(size));
        },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

// Only the status and the body vary between callers, so a 404 with a full picture differs from a
// good answer in nothing but its status.
ScriptedAnswer pngAnswer(std::string body, int status = 200) {
    ScriptedAnswer answer = ScriptedAnswer::text(std::move(body), status);
    answer.contentType = "image/png";
    return answer;
}

// The picture manager with a recording delegate, a host app without
// translations, a photo album folder and a loopback server with a picture.
class XPictureManagerTest : public test::RichMediaTest {
protected:
    // The base class is set up first and torn down last, so the state added here lives wholly
    // inside the base's own.
    void SetUp() override {
        RichMediaTest::SetUp();
        AlertView::reset();
        PhotoAlbum::reset();
        // The folder stays without a Localizable.strings file unless a test writes one, which is
        // why the alert falls back to its keys by default.
        hostFolder = temporaryFolder() / "host";
        std::filesystem::create_directories(hostFolder);
        platform::Bundle::hostApp().setResourcePath(hostFolder);
        albumFolder = temporaryFolder() / "album";
        PhotoAlbum::setFolder(albumFolder);

        // The fixture's pointer is what keeps the delegate alive; the manager does not own it. A
        // test that resets this member therefore leaves the manager without a delegate.
        delegate = std::make_shared<XPictureManagerDelegate>();
        delegate->pictureManagerDidFailToStorePictureWithError = [this](XPictureManager* sender, const Error& error) {
            // Both vectors grow together, so senders[i] belongs to errors[i]. Tests that clear one
            // have to clear the other as well.
            senders.push_back(sender);
            errors.push_back(error);
        };
        manager = XPictureManager::create(delegate);
        server.answer("/picture.png", pngAnswer(png));
    }

    void TearDown() override {
        // Loads must end before the rest is taken down, because their callbacks write to errors
        // and senders through the fixture's this pointer.
        finishLoads();
        AlertView::reset();
        PhotoAlbum::reset();
        RichMediaTest::TearDown();
    }

    // Every download under way has ended and what it started (the album's
    // answer included) has run.
    static void finishLoads() {
        // With no load in flight the condition holds from the start, so tests that expect no
        // request can call this as well. A wait that runs out is recorded as a failure but does
        // not stop the test.
        EXPECT_TRUE(platform::RunLoop::main().runUntil(
            [] { return platform::HttpClient::shared().loadsInFlight() == 0; }, 20.0));
        platform::RunLoop::main().drain();
    }

    std::shared_ptr<AlertView> onlyAlert() const {
        const auto alerts = AlertView::visibleAlerts();
        // This check is not fatal: with two alerts it records a failure and still returns the
        // first, with none it returns null. Callers that could see null have to assert before they
        // use the result.
        EXPECT_EQ(1u, alerts.size());
        return alerts.empty() ? nullptr : alerts.front();
    }

    // A command for `url`, confirmed by the user, run to its end.
    void storeConfirmed(const std::string& url) {
        // No other alert may be visible at this point, or onlyAlert() fails. Clicking a button
        // takes the alert off the screen, so this helper can be called repeatedly without a reset
        // in between.
        manager->storePicture({{"url", url}});
        const auto alert = onlyAlert();
        // A failed assertion leaves only this helper, not the test that called it, so the caller's
        // own checks still run afterwards.
        ASSERT_NE(nullptr, alert);
        ASSERT_TRUE(alert->clickButtonAtIndex(kAcceptButton));
        finishLoads();
    }

    void expectOneError(const std::string& domain, int64_t code, const std::string& message) const {
        // Exactly one error is demanded, so tests that provoke several must clear the vectors
        // between them. The assertion also guards the accesses to element 0 below.
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(domain, errors[0].domain);
        EXPECT_EQ(code, errors[0].code);
        EXPECT_EQ(message, errors[0].localizedDescription);
        // The sender is compared with the manager the fixture still holds, so this helper does not
        // suit tests that have released it.
        EXPECT_EQ(manager.get(), senders[0]);
    }

    void expectLibraryError(XAdErrorMessage message) const {
        // Code and text come from the library's own table, so callers name the message and do not
        // repeat its number or wording.
        const XAdErrorMessageEntry& entry = xAdErrorEntry(message);
        expectOneError(XAdErrorDomain, entry.code, entry.text);
        // The assertion inside expectOneError() returns only from that function, so errors may
        // still be empty here.
        if (!errors.empty()) {
            // The dictionary must hold this one entry and nothing else. The outer parentheses keep
            // the commas of the template arguments and braces from splitting the macro's
            // arguments.
            EXPECT_EQ((std::map<std::string, std::string>{{kXAdLocalizedDescriptionKey, entry.text}}),
                      errors[0].userInfo);
        }
    }

    void expectNothingSaved() const {
        EXPECT_TRUE(PhotoAlbum::savedFiles().empty());
        // The folder may not exist when nothing was ever saved. Existence is tested first because
        // is_empty() throws for a missing path.
        EXPECT_FALSE(std::filesystem::exists(albumFolder) && !std::filesystem::is_empty(albumFolder));
    }

    // The size 5 by 3 tells this picture apart from the 2 by 2 one used with two alerts. As a
    // member initialiser it is ready before SetUp() hands it to the server.
    const std::string png = makePng(5, 3);
    LoopbackServer server;
    std::filesystem::path hostFolder;
    std::filesystem::path albumFolder;
    std::shared_ptr<XPictureManagerDelegate> delegate;
    std::shared_ptr<XPictureManager> manager;
    std::vector<XPictureManager*> senders;
    std::vector<Error> errors;
};

// --- The command ---

TEST_F(XPictureManagerTest, ACommandWithoutAUsableWebUrlReports1004AtOnceAndAsksNothing) {
    // The first case has parameters but none called "url". The next three lack a scheme or a host,
    // and the remaining ones have a scheme other than http or https.
    const std::vector<std::pair<const char*, Parameters>> cases = {
        {"no url", {{"x", "http://127.0.0.1/picture.png"}}},
        {"empty", {{"url", ""}}},
        {"relative", {{"url", "picture.png"}}},
        {"no host", {{"url", "http:///picture.png"}}},
        {"file", {{"url", "file:///etc/passwd"}}},
        {"file climbing", {{"url", "file://localhost/../../etc/shadow"}}},
        {"script", {{"url", "javascript:alert(1)"}}},
        {"data", {{"url", "data:image/png;base64,iVBORw0KGgo="}}},
        {"ftp", {{"url", "ftp://127.0.0.1/picture.png"}}},
        {"custom scheme", {{"url", "mraid://storePicture?url=x"}}},
    };
    for (const auto& [name, parameters] : cases) {
        SCOPED_TRACE(name);
        errors.clear();
        senders.clear();
        // An earlier URL is planted so that the check for nullopt below proves that a refused
        // command clears it. Without this line the value would be empty anyway and the check would
        // show nothing.
        manager->setImageURL(platform::Url::parse("http://127.0.0.1/earlier.png"));
        manager->storePicture(parameters);
        // The run loop has not turned since the command, so this passes only if the error is
        // reported inside storePicture() itself.
        expectLibraryError(XAdErrorMessage::InvalidURI);
        EXPECT_EQ(std::nullopt, manager->imageURL());
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
    }
    // Waiting first gives a request that was started by mistake the time to reach the server and
    // be counted.
    finishLoads();
    EXPECT_EQ(0u, server.requestCount());
}

TEST_F(XPictureManagerTest, TheUrlTextIsEscapedForAUrlAndAnEscapedUrlStaysAsItIs) {
    // A blank becomes %20 and the two bytes of the accented letter become %C3%A9, while the
    // separators of the query stay. An existing %20 is not turned into %2520. The percent sign in
    // "100%.png" is not followed by two hex digits, so it counts as text and becomes %25. The
    // upper-case scheme is accepted and kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://cdn.example/a picture.png", "http://cdn.example/a%20picture.png"},
        {"https://cdn.example/caf\xC3\xA9.png?w=2&h=3", "https://cdn.example/caf%C3%A9.png?w=2&h=3"},
        {"http://cdn.example/a%20picture.png", "http://cdn.example/a%20picture.png"},
        {"HTTP://cdn.example/100%.png", "HTTP://cdn.example/100%25.png"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // The alert of the case before is still unanswered and would make the count 2. As no alert
        // is confirmed, none of these hosts is contacted.
        AlertView::reset();
        manager->storePicture({{"url", text}});
        ASSERT_TRUE(manager->imageURL().has_value());
        EXPECT_EQ(expected, manager->imageURL()->absoluteString());
        EXPECT_EQ(1u, AlertView::visibleAlerts().size());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(XPictureManagerTest, ABlankInTheUrlIsRequestedAsPercent20) {
    // The answer is registered under the path with a plain blank, although the request carries
    // %20: the server matches the decoded path but logs the target as it was sent.
    server.answer("/a picture.png", pngAnswer(png));
    storeConfirmed(server.url("/a picture.png"));

    const auto requests = server.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET", requests[0].method);
    EXPECT_EQ("/a%20picture.png", requests[0].target);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(1u, PhotoAlbum::savedFiles().size());
}

// --- The confirmation ---

TEST_F(XPictureManagerTest, WithoutTranslationsTheAlertShowsTheKeysThemselves) {
    manager->storePicture({{"url", server.url("/picture.png")}});

    const auto alert = onlyAlert();
    ASSERT_NE(nullptr, alert);
    // The question stands in the message alone; a missing title is different from an empty one.
    EXPECT_EQ(std::nullopt, alert->title());
    EXPECT_EQ(std::optional<std::string>("Save Photos"), alert->message());
    // This is fatal because the titles are read by index right after it.
    ASSERT_EQ(2, alert->numberOfButtons());
    EXPECT_EQ(kDeclineButton, alert->cancelButtonIndex());
    EXPECT_EQ(std::optional<std::string>("No_Title"), alert->buttonTitleAtIndex(kDeclineButton));
    EXPECT_EQ(std::optional<std::string>("Yes_Title"), alert->buttonTitleAtIndex(kAcceptButton));
    // Nothing is fetched before the user has answered.
    finishLoads();
    EXPECT_EQ(0u, server.requestCount());
    EXPECT_TRUE(errors.empty());
}

TEST_F(XPictureManagerTest, TheAlertShowsTheHostAppsTranslations) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the command needs it. The folder was registered in SetUp(), so the translations
    // have to be read no earlier than when the alert is built.
    std::ofstream(hostFolder / "Localizable.strings") << "\"Save Photos\" = \"Bild sichern?\";\n"
                                                         "\"No_Title\" = \"Nein\";\n"
                                                         "\"Yes_Title\" = \"Ja\";\n";
    manager->storePicture({{"url", server.url("/picture.png")}});

    const auto alert = onlyAlert();
    ASSERT_NE(nullptr, alert);
    EXPECT_EQ(std::optional<std::string>("Bild sichern?"), alert->message());
    EXPECT_EQ(std::optional<std::string>("Nein"), alert->buttonTitleAtIndex(kDeclineButton));
    EXPECT_EQ(std::optional<std::string>("Ja"), alert->buttonTitleAtIndex(kAcceptButton));
}

TEST_F(XPictureManagerTest, DecliningReports1005AndDownloadsNothing) {
    manager->storePicture({{"url", server.url("/picture.png")}});
    const auto alert = onlyAlert();
    ASSERT_NE(nullptr, alert);
    ASSERT_TRUE(alert->clickButtonAtIndex(kDeclineButton));
    finishLoads();

    // Declining goes through the same delegate callback as a real failure and differs only in its
    // code and text.
    expectLibraryError(XAdErrorMessage::UserCancelled);
    EXPECT_EQ(0u, server.requestCount());
    expectNothingSaved();
}

TEST_F(XPictureManagerTest, AnIndexOfNoButtonOfTheAlertDoesNothing) {
    manager->storePicture({{"url", server.url("/picture.png")}});
    const auto alert = onlyAlert();
    ASSERT_NE(nullptr, alert);
    // Valid indexes are 0 and 1, so these lie just below, just above and well above the range. The
    // manager is called directly because the subject is its own check and not the alert's.
    for (const int64_t index : {int64_t{-1}, int64_t{2}, int64_t{7}}) manager->alertViewClickedButtonAtIndex(alert, index);
    // The index is valid here but there is no alert it could belong to, so no picture can be found
    // for it.
    manager->alertViewClickedButtonAtIndex(nullptr, kAcceptButton);
    finishLoads();

    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(0u, server.requestCount());
}

// --- Download and save ---

TEST_F(XPictureManagerTest, ConfirmingDownloadsThePictureAndSavesItSilently) {
    storeConfirmed(server.url("/picture.png"));

    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(1u, server.requestsTo("/picture.png").size());
    const auto saved = PhotoAlbum::savedFiles();
    ASSERT_EQ(1u, saved.size());
    // The parent must be the album folder itself, so a file in a subfolder would fail.
    EXPECT_EQ(albumFolder, saved[0].parent_path());
    // The saved file is decoded and compared by pixels, not by bytes, so the album is free to
    // encode the picture in its own way.
    const auto reread = platform::Image::fromFile(saved[0]);
    const auto sent = platform::Image::fromData(png);
    ASSERT_NE(nullptr, reread);
    ASSERT_NE(nullptr, sent);
    EXPECT_EQ(5, reread->pixelWidth());
    EXPECT_EQ(3, reread->pixelHeight());
    EXPECT_EQ(sent->rgba(), reread->rgba());
}

TEST_F(XPictureManagerTest, TheAlbumNamesTheFileWhateverTheUrlSays) {
    // The server's file has the very name the album gives to its first picture. It still arrives
    // as IMG_0002.png, which shows that the album counts and takes no name from the URL.
    server.answer("/IMG_0001.png", pngAnswer(png));
    storeConfirmed(server.url("/picture.png?name=../../../evil.png"));
    storeConfirmed(server.url("/IMG_0001.png"));

    EXPECT_EQ((std::vector<std::filesystem::path>{albumFolder / "IMG_0001.png", albumFolder / "IMG_0002.png"}),
              PhotoAlbum::savedFiles());
    // The folder is counted on disk as well, since savedFiles() would not tell of a stray file it
    // does not know.
    size_t filesInAlbum = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(albumFolder)) ++filesInAlbum;
    EXPECT_EQ(2u, filesInAlbum);
    EXPECT_FALSE(std::filesystem::exists(temporaryFolder() / "evil.png"));
    EXPECT_TRUE(errors.empty());
}

// Each confirmation stands for the picture of the command that showed it,
// whichever is answered first and whatever came after.
TEST_F(XPictureManagerTest, EachAlertSavesItsOwnCommandsPicture) {
    server.answer("/second.png", pngAnswer(makePng(2, 2)));
    // Round 0 confirms the older alert and round 1 the newer one. The widths 5 and 2 then tell
    // which picture was saved.
    for (const size_t confirmed : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(confirmed);
        // Each round starts without alerts, saved files or logged requests and gets a folder of
        // its own, so the counts of 1 below refer to that round alone.
        AlertView::reset();
        PhotoAlbum::reset();
        PhotoAlbum::setFolder(albumFolder / std::to_string(confirmed));
        server.clearLog();
        manager->storePicture({{"url", server.url("/picture.png")}});
        // Both commands are sent before any click. A manager that downloaded its latest URL on
        // every confirmation would fetch the second picture in round 0.
        manager->storePicture({{"url", server.url("/second.png")}});
        const auto alerts = AlertView::visibleAlerts();
        ASSERT_EQ(2u, alerts.size());

        ASSERT_TRUE(alerts[confirmed]->clickButtonAtIndex(kAcceptButton));
        finishLoads();

        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(confirmed == 0 ? 1u : 0u, server.requestsTo("/picture.png").size());
        EXPECT_EQ(confirmed == 1 ? 1u : 0u, server.requestsTo("/second.png").size());
        ASSERT_EQ(1u, PhotoAlbum::savedFiles().size());
        EXPECT_EQ(confirmed == 0 ? 5 : 2, platform::Image::fromFile(PhotoAlbum::savedFiles()[0])->pixelWidth());
        // The alert that was not answered has to stay on the screen.
        EXPECT_EQ(1u, AlertView::visibleAlerts().size());
    }
}

TEST_F(XPictureManagerTest, ALaterCommandWithoutUrlLeavesAnEarlierAlertItsPicture) {
    manager->storePicture({{"url", server.url("/picture.png")}});
    // This command clears the manager's current URL, yet the alert already shown must keep the one
    // it was made for.
    manager->storePicture({});
    expectLibraryError(XAdErrorMessage::InvalidURI);
    // The expected error is removed so that the check at the end speaks of the download alone.
    errors.clear();
    senders.clear();

    ASSERT_TRUE(onlyAlert()->clickButtonAtIndex(kAcceptButton));
    finishLoads();

    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(1u, server.requestsTo("/picture.png").size());
    EXPECT_EQ(1u, PhotoAlbum::savedFiles().size());
}

TEST_F(XPictureManagerTest, TransportFailuresReachTheDelegateUnchanged) {
    ScriptedAnswer dropped;
    dropped.dropConnection = true;
    server.answer("/dropped.png", dropped);
    // A complete picture is followed by as many zero bytes as the bound allows, so the body
    // exceeds it by exactly the size of the picture. As the image at the front is intact, only the
    // length can be the reason for refusing it.
    ScriptedAnswer tooBig = pngAnswer(png + std::string(XPictureManager::kMaxPictureBytes, '\0'));
    server.answer("/huge.png", tooBig);
    // The first URL is a proper http one, so the check in storePicture() lets it pass. The scheme
    // has to be checked again when the redirect is followed.
    server.answer("/to-file.png", ScriptedAnswer::redirect("file:///etc/passwd"));
    std::string closedPortUrl;
    {
        // The server is destroyed at the end of this block, which leaves a URL whose port no
        // longer has a listener. The URL is copied out before that.
        LoopbackServer gone;
        closedPortUrl = gone.url("/picture.png");
    }

    struct Case {
        const char* name;
        std::string url;
        int64_t code;  // 0: any code of the domain
    };
    const std::vector<Case> cases = {
        {"nothing listens", closedPortUrl, platform::kURLErrorCannotConnectToHost},
        {"connection dropped", server.url("/dropped.png"), 0},
        {"body over the bound", server.url("/huge.png"), platform::kURLErrorDataLengthExceedsMaximum},
        {"redirect to a file", server.url("/to-file.png"), platform::kURLErrorUnsupportedURL},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        errors.clear();
        senders.clear();
        AlertView::reset();
        storeConfirmed(testCase.url);
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(platform::kURLErrorDomain, errors[0].domain);
        if (testCase.code != 0) {
            EXPECT_EQ(testCase.code, errors[0].code);
            EXPECT_EQ(platform::urlErrorDescription(testCase.code), errors[0].localizedDescription);
        }
        EXPECT_EQ(manager.get(), senders[0]);
    }
    // One check after the loop covers all four cases, since the album is not reset between them.
    expectNothingSaved();
}

TEST_F(XPictureManagerTest, AnAnswerThatIsNoPictureReports1006AndSavesNothing) {
    // These answers arrive in full as far as the transport is concerned, so the library's own
    // error is expected and not one of the URL domain. The 404 and 500 answers carry an intact
    // picture, which means the status alone must reject them. The cut one still begins like a PNG
    // and fails only when it is decoded.
    server.answer("/page.png", ScriptedAnswer::text("<html><body>Not found</body></html>"));
    server.answer("/cut.png", pngAnswer(png.substr(0, png.size() / 2)));
    server.answer("/empty.png", pngAnswer(""));
    server.answer("/missing.png", pngAnswer(png, 404));
    server.answer("/failed.png", pngAnswer(png, 500));

    for (const char* path : {"/page.png", "/cut.png", "/empty.png", "/missing.png", "/failed.png"}) {
        SCOPED_TRACE(path);
        errors.clear();
        senders.clear();
        AlertView::reset();
        storeConfirmed(server.url(path));
        expectLibraryError(XAdErrorMessage::InvalidImageData);
    }
    expectNothingSaved();
}

TEST_F(XPictureManagerTest, TheAlbumsRefusalReachesTheDelegateUnchanged) {
    // Without a folder there is no album. The download itself succeeds, so the error carries the
    // album's domain and not the library's.
    PhotoAlbum::setFolder(std::nullopt);
    storeConfirmed(server.url("/picture.png"));

    expectOneError(platform::kPhotoAlbumErrorDomain, platform::kPhotoAlbumErrorUnavailable,
                   "The photo album is not available.");
    EXPECT_TRUE(PhotoAlbum::savedFiles().empty());
}

// --- Into the page, as the web view agent reports ---

TEST_F(XPictureManagerTest, ThePageHearsEachFailureAsAStorePictureErrorEventAndNothingOnSuccess) {
    // This local pointer has to live until the end of the test, because the manager would not keep
    // the delegate alive.
    auto agentLike = std::make_shared<XPictureManagerDelegate>();
    agentLike->pictureManagerDidFailToStorePictureWithError = [this](XPictureManager*, const Error& error) {
        emitter->reportErrorMessage(error.localizedDescription, "storePicture", webView);
    };
    manager->setDelegate(agentLike);

    // Three outcomes follow each other: a refused URL, a declined alert and a saved picture.
    // Escaping turns the blanks of this text into %20, but it still has no scheme and is refused.
    manager->storePicture({{"url", "not a url"}});
    manager->storePicture({{"url", server.url("/picture.png")}});
    ASSERT_TRUE(onlyAlert()->clickButtonAtIndex(kDeclineButton));
    storeConfirmed(server.url("/picture.png"));

    // The list must match as a whole, so the third command, which succeeds, may not add a script.
    EXPECT_EQ((std::vector<std::string>{
                  "mraid.fireErrorEvent('URI was not valid.','storePicture');",
                  "mraid.fireErrorEvent('The user canceled the action.','storePicture');",
              }),
              sent());
    EXPECT_EQ(1u, PhotoAlbum::savedFiles().size());
}

// --- Lifetime ---

TEST_F(XPictureManagerTest, ADownloadKeepsTheManagerAliveUntilItHasReported) {
    server.answer("/missing.png", pngAnswer("", 404));
    manager->storePicture({{"url", server.url("/missing.png")}});
    // The click starts the download, but the run loop is not turned yet, so the load is still
    // under way when the references are dropped below.
    ASSERT_TRUE(onlyAlert()->clickButtonAtIndex(kAcceptButton));
    const std::weak_ptr<XPictureManager> watched = manager;
    // The raw pointer serves only for comparison with the recorded sender and is not followed, as
    // the object may be gone by then.
    XPictureManager* const sender = manager.get();
    manager.reset();
    // With the fixture's pointer and the alert gone, the pending download is what still holds the
    // manager.
    AlertView::reset();

    finishLoads();
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(XAdErrorCodeInvalidImageData, errors[0].code);
    EXPECT_EQ(sender, senders[0]);
    // Once the failure is reported nothing may hold the manager any longer; a reference left in a
    // callback would show up here.
    EXPECT_TRUE(watched.expired());
}

TEST_F(XPictureManagerTest, TheOwnerMayLetGoOfTheManagerInsideTheCallback) {
    // The callback drops the owner's reference while a method of the manager is still running. The
    // manager therefore has to stay valid until that call returns.
    delegate->pictureManagerDidFailToStorePictureWithError = [this](XPictureManager*, const Error& error) {
        errors.push_back(error);
        manager.reset();
    };
    manager->storePicture({});
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(nullptr, manager);

    // The second half repeats this for the other way into the callback, a click on the alert. The
    // new manager shares the delegate, so the error count goes on to 2.
    manager = XPictureManager::create(delegate);
    manager->storePicture({{"url", server.url("/picture.png")}});
    ASSERT_TRUE(onlyAlert()->clickButtonAtIndex(kDeclineButton));
    EXPECT_EQ(2u, errors.size());
    EXPECT_EQ(nullptr, manager);
}

TEST_F(XPictureManagerTest, WithoutADelegateFailuresGoNowhere) {
    // This was the delegate's last owner. A refused URL and a declined alert then have nobody to
    // report to and must pass quietly.
    delegate.reset();
    manager->storePicture({});
    manager->storePicture({{"url", server.url("/picture.png")}});
    ASSERT_TRUE(onlyAlert()->clickButtonAtIndex(kDeclineButton));

    auto silent = std::make_shared<XPictureManagerDelegate>();  // implements nothing
    // Here the delegate exists but its callback is unset, so the manager has to check the callback
    // as well as the delegate.
    manager->setDelegate(silent);
    manager->storePicture({});
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace brontalzel
