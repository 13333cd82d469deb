/*
 * Runs banner image loads over HTTP against a loopback server and checks what the banner shows and
 * what its delegate hears. A typical test scripts an answer for a path, puts a banner into the
 * fixture's ad view, starts the load and waits until no HTTP load is in flight before reading the
 * recorded events. The fixture image carries each pixel's position in its colour, so a shown
 * bitmap can be traced back to the part it was cut from. Results arrive through the main run loop,
 * so a test has to run that loop before it looks at them.
 */
#include "views/XMRAIDBannerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/XAdError.h"
#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlError.h"
#include "platform/ui/Image.h"
#include "support/LoopbackServer.h"
#include "views/ViewsTest.h"

namespace brontalzel {
namespace {

using platform::Error;
using platform::Image;
using platform::Rect;
using platform::Url;
using test::ScriptedAnswer;

// tests/fixtures/images/banner-640x100.png: 640 by 100 pixels, pixel (x, y)
// is (x mod 256, y, x div 256, 255), so any cut-out tells where it came from.
constexpr int kFixtureWidth = 640;
constexpr int kFixtureHeight = 100;

// The folder comes from BRONTALZEL_FIXTURES if set, otherwise from this source file's own path:
// two parents up from tests/views/ is tests, then fixtures. A missing file records a failure but
// does not stop the test, because gtest's ASSERT macros cannot be used in a function that returns
// a value; the caller then gets an empty string.
std::string readFixture(const std::string& name) {
    const char* root = std::getenv("BRONTALZEL_FIXTURES");
    const std::filesystem::path folder =
        root ? std::filesystem::path(root) : std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures";
    std::ifstream in(folder / "images" / name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Pixel = std::array<int, 4>;

// The blue channel holds the part of x that does not fit in one byte: pixel (639, 99) is {127, 99,
// 2, 255}, since 639 = 2 * 256 + 127.
Pixel fixturePixel(int x, int y) { return {x % 256, y, x / 256, 255}; }

// Rows are stored top to bottom with four bytes per pixel, so in a 320 wide image pixel (1, 2)
// starts at byte (2 * 320 + 1) * 4 = 2564. There is no range check: x and y must lie inside the
// image, which is why callers compare its size first.
Pixel pixelAt(const Image& image, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
    const auto& rgba = image.rgba();
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// The fixture with the width and height of its header replaced; the pixel
// data stays that of the small image.
std::string withDeclaredSize(std::string png, uint32_t width, uint32_t height) {
    // In a PNG the width sits in bytes 16 to 19 and the height in bytes 20 to 23, highest byte
    // first. A width of 100000 is 0x000186A0 and is written as 00 01 86 A0. The string must hold
    // at least 24 bytes.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>((width >> (24 - 8 * i)) & 0xff);
        png[20 + i] = static_cast<char>((height >> (24 - 8 * i)) & 0xff);
    }
    return png;
}

// The content type says PNG whatever the body holds, so a case built with this can only be told
// apart from a good image by its bytes.
ScriptedAnswer imageAnswer(std::string body, int status = 200) {
    ScriptedAnswer answer = ScriptedAnswer::text(std::move(body), status);
    answer.contentType = "image/png";
    return answer;
}

// A banner's reports, in order.
struct RecordingBannerDelegate {
    // Both callbacks capture `this` and append to the vectors below. A failure adds to all three,
    // a load only to `events` and `senders`, so an index into `errors` need not match one into
    // `events`.
    RecordingBannerDelegate() : protocol(std::make_shared<XMRAIDBannerViewDelegate>()) {
        protocol->xStandardBannerAdDidLoad = [this](XMRAIDBannerView* banner) {
            events.push_back("load");
            senders.push_back(banner);
        };
        protocol->xStandardBannerAdDidFailWithErrorBannerView = [this](const Error& error, XMRAIDBannerView* banner) {
            events.push_back("fail");
            errors.push_back(error);
            senders.push_back(banner);
        };
    }
    // A copy would share `protocol`, whose callbacks still write into the original object, so
    // copying is ruled out.
    RecordingBannerDelegate(const RecordingBannerDelegate&) = delete;
    RecordingBannerDelegate& operator=(const RecordingBannerDelegate&) = delete;
    // Table tests call this at the start of each row, so that a count of one means one report for
    // that row.
    void clear() {
        events.clear();
        errors.clear();
        senders.clear();
    }

    std::shared_ptr<XMRAIDBannerViewDelegate> protocol;
    std::vector<std::string> events;
    std::vector<Error> errors;
    // Raw pointers, kept for identity checks. They do not keep a banner alive, so one may dangle
    // once its banner is gone and must not be dereferenced.
    std::vector<XMRAIDBannerView*> senders;
};

// A real ad view on screen, a loopback server holding the fixture image and
// a recording delegate.
class XMRAIDBannerViewLoadTest : public test::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        server.answer("/banner.png", imageAnswer(png));
    }
    // Waits first, because a load still in flight could report into `reports` while the fixture is
    // being taken down.
    void TearDown() override {
        finishLoads();
        ViewsTest::TearDown();
    }

    static void finishLoads() {
        // Gives up after 20 seconds and records a failure instead of hanging. The drain afterwards
        // runs what is still queued on the main loop, so a second, unwanted report would be
        // recorded before the caller checks.
        EXPECT_TRUE(platform::RunLoop::main().runUntil(
            [] { return platform::HttpClient::shared().loadsInFlight() == 0; }, 20.0));
        platform::RunLoop::main().drain();
    }

    // Scaling is set before any load starts, and the ad view becomes a second owner of the banner.
    // A table test therefore has to remove the banner from its superview as well as drop its own
    // pointer.
    std::shared_ptr<XMRAIDBannerView> makeBanner(const Rect& frame, bool scalingAllowed = false) {
        auto banner = XMRAIDBannerView::create(frame, reports.protocol);
        banner->setIsScalingAllowed(scalingAllowed);
        adView->addSubview(banner);
        return banner;
    }

    // Loads `url` into `banner` for the fixture's ad view and waits for the end.
    void load(const std::shared_ptr<XMRAIDBannerView>& banner, const std::optional<Url>& url) {
        banner->loadImageWithURL(url, adView);
        finishLoads();
    }
    void loadPath(const std::shared_ptr<XMRAIDBannerView>& banner, const std::string& path) {
        load(banner, Url::parse(server.url(path)));
    }

    // ASSERT leaves only this helper, not the calling test. Callers therefore check the size of
    // `reports.errors` themselves before they index it.
    void expectOneFailure(const XMRAIDBannerView* banner) const {
        EXPECT_EQ(std::vector<std::string>{"fail"}, reports.events);
        ASSERT_EQ(1u, reports.senders.size());
        EXPECT_EQ(banner, reports.senders[0]);
    }

    // gtest builds a new fixture object for each test, so the file is read anew each time and no
    // test sees another's reports.
    const std::string png = readFixture("banner-640x100.png");
    test::LoopbackServer server;
    RecordingBannerDelegate reports;
};

// With `shown` false the size, origin and `displayed` values are not looked at; such rows fill
// them with zeros.
struct FitCase {
    const char* name;
    bool scalingAllowed;
    bool maintainAspectRatio;
    Rect frame;
    int contentMode;
    // The shown image: none, or its pixel size and where it starts in the fixture.
    bool shown;
    int width, height, fromX, fromY;
    Rect displayed;  // where the image lands in the banner
};

// Fitting 640 by 100 into 320 by 100 uses the smaller ratio, 0.5, which gives 320 by 50 and leaves
// (100 - 50) / 2 = 25 above. A cut at (600, 80) has only 640 - 600 = 40 by 100 - 80 = 20 pixels
// left, centred at ((320 - 40) / 2, (50 - 20) / 2) = (140, 15). In the 800 by 150 banner the whole
// image lands at (80, 25). A cut starting at x = 700 lies past the width of 640 and leaves
// nothing.
const FitCase kFitCases[] = {
    {"scaled keeping the aspect ratio: whole, fitted", true, true, {0, 0, 320, 100},
     platform::kViewContentModeScaleAspectFit, true, 640, 100, 0, 0, {0, 25, 320, 50}},
    {"scaled without the aspect ratio: whole, stretched", true, false, {0, 0, 320, 100},
     platform::kViewContentModeScaleToFill, true, 640, 100, 0, 0, {0, 0, 320, 100}},
    {"not scaled: the top-left banner-sized part, unscaled", false, false, {0, 0, 320, 50},
     platform::kViewContentModeCenter, true, 320, 50, 0, 0, {0, 0, 320, 50}},
    {"not scaled, aspect ratio asked: still cut", false, true, {0, 0, 320, 50},
     platform::kViewContentModeCenter, true, 320, 50, 0, 0, {0, 0, 320, 50}},
    {"not scaled: the frame's origin is where the cut starts", false, false, {10, 5, 320, 50},
     platform::kViewContentModeCenter, true, 320, 50, 10, 5, {0, 0, 320, 50}},
    {"not scaled: a cut past the bitmap keeps the part inside, centred", false, false, {600, 80, 320, 50},
     platform::kViewContentModeCenter, true, 40, 20, 600, 80, {140, 15, 40, 20}},
    {"not scaled: a banner larger than the image shows it whole, centred", false, false, {0, 0, 800, 150},
     platform::kViewContentModeCenter, true, 640, 100, 0, 0, {80, 25, 640, 100}},
    {"not scaled: a frame wholly outside the bitmap shows nothing", false, false, {700, 0, 320, 50},
     platform::kViewContentModeCenter, false, 0, 0, 0, 0, {}},
};

TEST_F(XMRAIDBannerViewLoadTest, FitsOrCutsTheImageBySlotSettingsAndReportsLoaded) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // The rows share one ad view and its slot settings, so each row sets the flag before its
        // load.
        adView->slotConfiguration()->maintainAspectRatio = c.maintainAspectRatio;
        const auto banner = makeBanner(c.frame, c.scalingAllowed);

        loadPath(banner, "/banner.png");

        // Checked before the image, because even the row that shows nothing must report a load and
        // no failure.
        EXPECT_EQ(std::vector<std::string>{"load"}, reports.events);
        ASSERT_EQ(1u, reports.senders.size());
        EXPECT_EQ(banner.get(), reports.senders[0]);
        EXPECT_EQ(c.contentMode, banner->contentMode());
        EXPECT_EQ(adView, banner->xAdViewInstance());
        const auto& image = banner->image();
        if (!c.shown) {
            EXPECT_EQ(nullptr, image);
            continue;
        }
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(c.width, image->pixelWidth());
        EXPECT_EQ(c.height, image->pixelHeight());
        EXPECT_EQ(fixturePixel(c.fromX, c.fromY), pixelAt(*image, 0, 0));
        // Checking the opposite corner too catches a shifted or rescaled bitmap of the right size.
        // For the cut at (600, 80), image pixel (39, 19) must equal fixture pixel (639, 99).
        EXPECT_EQ(fixturePixel(c.fromX + c.width - 1, c.fromY + c.height - 1),
                  pixelAt(*image, c.width - 1, c.height - 1));
        EXPECT_EQ(c.displayed, banner->displayedImageRect());
        banner->removeFromSuperview();
    }
}

// Without settings there is no aspect ratio flag to read, and the result must match the row with
// the flag off. The width stays 640: stretching is left to the content mode and the bitmap is not
// redrawn.
TEST_F(XMRAIDBannerViewLoadTest, ScalingWithoutSlotSettingsStretches) {
    adView->setSlotConfiguration(nullptr);
    const auto banner = makeBanner({0, 0, 320, 100}, true);
    loadPath(banner, "/banner.png");
    EXPECT_EQ(std::vector<std::string>{"load"}, reports.events);
    EXPECT_EQ(platform::kViewContentModeScaleToFill, banner->contentMode());
    ASSERT_NE(nullptr, banner->image());
    EXPECT_EQ(kFixtureWidth, banner->image()->pixelWidth());
}

struct BadAnswerCase {
    const char* name;
    ScriptedAnswer answer;
};

TEST_F(XMRAIDBannerViewLoadTest, AnAnswerHoldingNoImageFailsWith1006Once) {
    // Half of the file keeps the header with its valid size but loses image data, so reading the
    // header alone is not enough to accept it.
    std::string truncated = png.substr(0, png.size() / 2);
    // The cases vary status and body independently: a bad image with status 200, and error
    // statuses with and without a body, must all end in the same error. The last two differ in
    // kind: 100000 is too long for a side, while 16000 by 16000 is 256 million pixels, or
    // 1,024,000,000 bytes at four bytes each.
    const BadAnswerCase cases[] = {
        {"text", imageAnswer("this is no image")},
        {"empty body", imageAnswer("")},
        {"404 error page", ScriptedAnswer::text("<html><body>Not Found</body></html>", 404)},
        {"404 without a body", ScriptedAnswer::text("", 404)},
        {"500", ScriptedAnswer::text("oops", 500)},
        {"truncated image", imageAnswer(truncated)},
        {"declared sides beyond any bitmap", imageAnswer(withDeclaredSize(png, 100000, 100000))},
        {"declared pixel count beyond the cap", imageAnswer(withDeclaredSize(png, 16000, 16000))},
    };
    const XAdErrorMessageEntry& invalid = xAdErrorEntry(XAdErrorMessage::InvalidImageData);
    for (const BadAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        server.answer("/bad", c.answer);
        const auto banner = makeBanner({0, 0, 320, 50});

        loadPath(banner, "/bad");

        expectOneFailure(banner.get());
        ASSERT_EQ(1u, reports.errors.size());
        EXPECT_EQ(makeXAdError(XAdErrorMessage::InvalidImageData), reports.errors[0]);
        // The literal pins the number that delegates see; the comparison above would still pass if
        // the entry were renumbered.
        EXPECT_EQ(1006, reports.errors[0].code);
        EXPECT_EQ(invalid.text, reports.errors[0].localizedDescription);
        EXPECT_EQ(nullptr, banner->image());
        banner->removeFromSuperview();
    }
}

// What the platform itself reports for the same request.
Error platformErrorFor(const std::string& url) {
    const platform::HttpResult direct = platform::HttpClient::shared().sendSync(platform::HttpRequest(url));
    EXPECT_TRUE(direct.error.has_value()) << url;
    return direct.error.value_or(Error{});
}

TEST_F(XMRAIDBannerViewLoadTest, ADownloadErrorReachesTheDelegateUnchanged) {
    ScriptedAnswer dropped;
    dropped.dropConnection = true;
    server.answer("/dropped", dropped);
    // One byte over the default cap is the smallest body that must be refused.
    server.answer("/huge", imageAnswer(std::string(platform::kDefaultMaxBodyBytes + 1, 'x')));
    const struct {
        const char* name;
        std::string url;
        int64_t code;
    } cases[] = {
        {"connection dropped", server.url("/dropped"), platform::kURLErrorNetworkConnectionLost},
        {"body over the cap", server.url("/huge"), platform::kURLErrorDataLengthExceedsMaximum},
        {"scheme other than http", "ftp://127.0.0.1/banner.png", platform::kURLErrorUnsupportedURL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const auto banner = makeBanner({0, 0, 320, 50});

        load(banner, Url::parse(c.url));

        expectOneFailure(banner.get());
        ASSERT_EQ(1u, reports.errors.size());
        EXPECT_EQ(platform::kURLErrorDomain, reports.errors[0].domain);
        EXPECT_EQ(c.code, reports.errors[0].code);
        // Compares the whole error, not only domain and code, so wrapping or rewording it on the
        // way to the delegate would fail here.
        EXPECT_EQ(platformErrorFor(c.url), reports.errors[0]);
        EXPECT_EQ(nullptr, banner->image());
        banner->removeFromSuperview();
    }
}

TEST_F(XMRAIDBannerViewLoadTest, AMissingURLFailsAsABadURL) {
    const auto banner = makeBanner({0, 0, 320, 50});
    // A missing URL still has to report through the delegate, as a download error in the
    // platform's domain and not as a 1006.
    load(banner, std::nullopt);
    expectOneFailure(banner.get());
    ASSERT_EQ(1u, reports.errors.size());
    EXPECT_EQ(platform::kURLErrorDomain, reports.errors[0].domain);
    EXPECT_EQ(platform::kURLErrorBadURL, reports.errors[0].code);
}

TEST_F(XMRAIDBannerViewLoadTest, OneGetWithThePlatformDefaultsAndNoReportBeforeTheAnswer) {
    const auto banner = makeBanner({0, 0, 320, 50});
    banner->loadImageWithURL(Url::parse(server.url("/banner.png")), adView);
    // Nothing is reported from inside the call (the answer may already be
    // waiting on the loop, so the loop is not run before this check).
    EXPECT_TRUE(reports.events.empty());

    finishLoads();
    EXPECT_EQ(std::vector<std::string>{"load"}, reports.events);
    const auto requests = server.requestsTo("/banner.png");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET", requests[0].method);
}

// Starts a second load on the same banner while the first may still be running. Neither cancels
// the other's report, and since they may finish in either order, the test counts events instead of
// comparing a sequence.
TEST_F(XMRAIDBannerViewLoadTest, EveryLoadReportsOnce) {
    server.answer("/bad", ScriptedAnswer::text("no image", 404));
    const auto banner = makeBanner({0, 0, 320, 50});
    banner->loadImageWithURL(Url::parse(server.url("/banner.png")), adView);
    banner->loadImageWithURL(Url::parse(server.url("/bad")), adView);
    finishLoads();
    ASSERT_EQ(2u, reports.events.size());
    EXPECT_EQ(1, std::count(reports.events.begin(), reports.events.end(), "load"));
    EXPECT_EQ(1, std::count(reports.events.begin(), reports.events.end(), "fail"));
}

TEST_F(XMRAIDBannerViewLoadTest, TheDownloadKeepsBannerAndAdViewAliveUntilItsReport) {
    // The lambda is called on the spot and only builds the answer. The 0.2 second delay keeps the
    // load in flight while the block below gives up its pointers.
    server.answer("/slow", [this] {
        ScriptedAnswer slow = imageAnswer(png);
        slow.delaySeconds = 0.2;
        return slow;
    }());
    std::weak_ptr<XMRAIDBannerView> weakBanner;
    std::weak_ptr<XAdView> weakAdView;
    {
        // Uses its own ad view and skips makeBanner, because the fixture's ad view has other
        // owners and would keep the banner alive as its subview.
        auto otherAdView = XAdView::create(Rect(0, 0, 320, 50));
        auto banner = XMRAIDBannerView::create({0, 0, 320, 50}, reports.protocol);
        otherAdView->addSubview(banner);
        banner->loadImageWithURL(Url::parse(server.url("/slow")), otherAdView);
        weakBanner = banner;
        weakAdView = otherAdView;
    }
    // Both local pointers are gone, so the pending load has to be what holds the two objects.
    EXPECT_FALSE(weakBanner.expired());
    EXPECT_FALSE(weakAdView.expired());

    finishLoads();
    EXPECT_EQ(std::vector<std::string>{"load"}, reports.events);
    // Once the report is made both must be freed, which also shows that banner and ad view do not
    // hold each other in a cycle.
    EXPECT_TRUE(weakBanner.expired());
    EXPECT_TRUE(weakAdView.expired());
}

TEST_F(XMRAIDBannerViewLoadTest, WithoutADelegateOrAdViewTheLoadStillEndsQuietly) {
    // With no delegate there is no report to wait for, so the end is seen from the content mode
    // and the image. The null ad view offers no slot settings, and scaling falls back to
    // stretching.
    auto banner = XMRAIDBannerView::create({0, 0, 320, 50}, {});
    banner->setIsScalingAllowed(true);
    banner->loadImageWithURL(Url::parse(server.url("/banner.png")), nullptr);
    finishLoads();
    EXPECT_EQ(platform::kViewContentModeScaleToFill, banner->contentMode());
    EXPECT_NE(nullptr, banner->image());
    EXPECT_EQ(nullptr, banner->xAdViewInstance());
}

}  // namespace
}  // namespace brontalzel
