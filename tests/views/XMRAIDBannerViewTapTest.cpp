/*
 * Checks how a banner reacts to taps, how it shares touches with other recognisers and buttons,
 * how it follows device orientation, and how its static resize helper redraws an image. The
 * fixture catches URLs the application would open in `opened`, so a tap test drives the banner and
 * then compares that list. A tap opens something only if the banner has a click-through URL and a
 * living ad view with slot settings; the table of taps that open nothing takes these away one by
 * one. SetUp leaves the banner without its ad view reference, so tests set it directly or through
 * a load.
 */
#include "views/XMRAIDBannerView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "views/ViewsTest.h"

namespace brontalzel {
namespace {

using platform::Rect;
using platform::TapGestureRecognizer;
using platform::Url;

// Dereferenced at once, so the text must stay a URL that parses.
const Url kClickUrl = *Url::parse("http://click.example/landing?id=7");

// A banner in the fixture's ad view, with a click-through URL; every URL the
// application opens outside the app is written down.
class XMRAIDBannerViewTapTest : public test::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // Only the http scheme is caught, so a test with a click-through URL of another scheme
        // would not find it in `opened`. Returning true reports the URL as handled.
        platform::Application::sharedApplication().registerURLSchemeHandler("http", [this](const Url& url) {
            opened.push_back(url.absoluteString());
            return true;
        });
        banner = XMRAIDBannerView::create({0, 0, 320, 50}, delegate);
        banner->setClickThroughUrl(kClickUrl);
        adView->addSubview(banner);
    }
    void TearDown() override {
        // A load may hold the banner and report later, so it has to end before the fixture lets go
        // of its objects.
        EXPECT_TRUE(platform::RunLoop::main().runUntil(
            [] { return platform::HttpClient::shared().loadsInFlight() == 0; }, 20.0));
        banner.reset();
        ViewsTest::TearDown();
    }

    // Looks at the current `banner` on each call, so it follows a test that replaces the banner.
    // It needs a banner created with a delegate, as one without has no recogniser to return.
    const std::shared_ptr<TapGestureRecognizer>& recognizer() const { return banner->gestureRecognizers().at(0); }

    // No callback is set on it, so a load that reports here must cope with empty callbacks.
    std::shared_ptr<XMRAIDBannerViewDelegate> delegate = std::make_shared<XMRAIDBannerViewDelegate>();
    std::shared_ptr<XMRAIDBannerView> banner;
    std::vector<std::string> opened;
};

TEST_F(XMRAIDBannerViewTapTest, TheAdManagersBannerHasOneSingleTapRecogniserAndTheDelegate) {
    EXPECT_TRUE(banner->isUserInteractionEnabled());
    ASSERT_EQ(1u, banner->gestureRecognizers().size());
    EXPECT_EQ(1, recognizer()->numberOfTapsRequired());
    EXPECT_EQ(banner, recognizer()->view());
    EXPECT_NE(nullptr, recognizer()->delegate());
    EXPECT_EQ(delegate, banner->delegate());
    EXPECT_FALSE(banner->isScalingAllowed());
    // Being a subview of the ad view is not enough: the reference stays null until it is set or a
    // load passes it in.
    EXPECT_EQ(nullptr, banner->xAdViewInstance());
}

TEST_F(XMRAIDBannerViewTapTest, ThePlainImageViewHasNoRecogniserDelegateOrObservation) {
    // SetUp's banner has already asked for orientation notifications. Resetting the device clears
    // that, so the last check speaks for the plain view alone.
    platform::Device::currentDevice().reset();
    const auto plain = XMRAIDBannerView::create(Rect(0, 0, 320, 50));
    EXPECT_TRUE(plain->gestureRecognizers().empty());
    EXPECT_FALSE(plain->isUserInteractionEnabled());
    EXPECT_EQ(nullptr, plain->delegate());
    EXPECT_FALSE(platform::Device::currentDevice().isGeneratingDeviceOrientationNotifications());
}

TEST_F(XMRAIDBannerViewTapTest, ATapOnTheBannerOpensItsClickThroughThroughTheAdView) {
    banner->setXAdViewInstance(adView);
    // The tap goes in at the ad view, in the middle of 320 by 50, and has to find its way down to
    // the banner by position. Other tests call the banner's own tap() and skip that step.
    EXPECT_TRUE(adView->tapAt({160, 25}));
    EXPECT_EQ(std::vector<std::string>{kClickUrl.absoluteString()}, opened);
}

TEST_F(XMRAIDBannerViewTapTest, ATapAfterAFailedLoadStillOpens) {
    // The unsupported scheme makes the load fail, yet the ad view passed with it must be kept,
    // since the tap needs it to open the URL.
    banner->loadImageWithURL(Url::parse("ftp://127.0.0.1/banner.png"), adView);
    EXPECT_TRUE(platform::RunLoop::main().runUntil(
        [] { return platform::HttpClient::shared().loadsInFlight() == 0; }, 20.0));
    platform::RunLoop::main().drain();
    EXPECT_EQ(adView, banner->xAdViewInstance());
    banner->tap();
    EXPECT_EQ(std::vector<std::string>{kClickUrl.absoluteString()}, opened);
}

// Each row gets a banner that would open its URL if tapped, and its function spoils one condition
// before tapping.
struct NoOpenCase {
    const char* name;
    std::function<void(const std::shared_ptr<XMRAIDBannerView>& banner, const std::shared_ptr<XAdView>& adView)> tap;
};

TEST_F(XMRAIDBannerViewTapTest, TapsThatOpenNothing) {
    const NoOpenCase cases[] = {
        {"before any load (no ad view)",
         [](const auto& banner, const auto&) {
             banner->setXAdViewInstance({});
             banner->tap();
         }},
        {"on an ad view without slot settings",
         [](const auto& banner, const auto& adView) {
             adView->setSlotConfiguration(nullptr);
             banner->tap();
         }},
        {"after the ad view is gone",
         [](const auto& banner, const auto&) {
             // Resetting `gone` drops the only pointer this row holds. The banner must not own its
             // ad view, and the tap has to notice that it is gone.
             auto gone = XAdView::create(Rect(0, 0, 320, 50));
             banner->setXAdViewInstance(gone);
             gone.reset();
             banner->tap();
         }},
        {"without a click-through URL",
         [](const auto& banner, const auto&) {
             banner->setClickThroughUrl(std::nullopt);
             banner->tap();
         }},
        {"a recogniser that has not ended",
         [](const auto& banner, const auto&) {
             // Calls the handler directly with a recogniser still in its initial state, to show
             // that the handler checks the state itself. The ASSERT leaves only this lambda, so
             // the loop would go on.
             const auto idle = TapGestureRecognizer::create({});
             ASSERT_EQ(platform::kGestureRecognizerStatePossible, idle->state());
             banner->onTap(*idle);
         }},
        {"a touch that lands on a button in the banner",
         [](const auto& banner, const auto&) {
             const auto button = platform::Button::create(Rect(0, 0, 40, 40));
             banner->addSubview(button);
             // Point (5, 5) lies inside the 40 by 40 button, and the touch names the button as its
             // view, so the banner's recogniser must turn it down.
             EXPECT_FALSE(banner->gestureRecognizers().at(0)->simulateTap({button, {5, 5}}));
             button->setEnabled(false);  // the button leaves the tap to what lies under it
             banner->tapAt({5, 5});
         }},
    };
    for (const NoOpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // An earlier row sets the slot settings to null and others change the banner, so both are
        // made anew. Without this a later row could pass merely because of what an earlier one
        // left behind.
        adView->setSlotConfiguration(XAdSlotConfiguration::create());
        banner = XMRAIDBannerView::create({0, 0, 320, 50}, delegate);
        banner->setClickThroughUrl(kClickUrl);
        banner->setXAdViewInstance(adView);
        adView->addSubview(banner);

        c.tap(banner, adView);

        EXPECT_TRUE(opened.empty());
        banner->removeFromSuperview();
    }
}

TEST_F(XMRAIDBannerViewTapTest, TheRecogniserDelegateLetsOthersRecogniseAndKeepsButtonsTouches) {
    const auto recognizerDelegate = recognizer()->delegate();
    ASSERT_NE(nullptr, recognizerDelegate);
    const auto other = TapGestureRecognizer::create({});
    // Allowing simultaneous recognition means the banner's tap does not shut out recognisers of
    // other views.
    EXPECT_TRUE(recognizerDelegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        *recognizer(), *other));

    const auto button = platform::Button::create(Rect(0, 0, 40, 40));
    const auto plain = platform::View::create(Rect(0, 0, 40, 40));
    // The decision depends on the kind of view touched: a button keeps its touch, while a plain
    // view of the same size and the banner itself let it through.
    EXPECT_FALSE(recognizerDelegate->gestureRecognizerShouldReceiveTouch(*recognizer(), {button, {1, 1}}));
    EXPECT_TRUE(recognizerDelegate->gestureRecognizerShouldReceiveTouch(*recognizer(), {plain, {1, 1}}));
    EXPECT_TRUE(recognizerDelegate->gestureRecognizerShouldReceiveTouch(*recognizer(), {banner, {1, 1}}));
}

TEST_F(XMRAIDBannerViewTapTest, EachBannerBalancesTheOrientationNotificationsItBegan) {
    // The ad view also owns the fixture's banner, so it must be taken out before the reset can
    // destroy it. Otherwise its own request for notifications would be mixed in with the two
    // counted below.
    banner->removeFromSuperview();
    banner.reset();
    platform::Device& device = platform::Device::currentDevice();
    device.reset();

    auto first = XMRAIDBannerView::create({0, 0, 320, 50}, delegate);
    auto second = XMRAIDBannerView::create({0, 0, 320, 50}, delegate);
    EXPECT_TRUE(device.isGeneratingDeviceOrientationNotifications());
    device.setOrientation(platform::kDeviceOrientationLandscapeLeft);  // heard, and nothing moves
    EXPECT_EQ(Rect(0, 0, 320, 50), first->frame());

    // Requests add up: two banners make two, destroying the first leaves one and notifications go
    // on, and destroying the second ends them. A banner that stopped them outright would silence
    // the other.
    first.reset();
    EXPECT_TRUE(device.isGeneratingDeviceOrientationNotifications());
    second.reset();
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
    device.setOrientation(platform::kDeviceOrientationPortrait);  // no observer left to call
}

TEST_F(XMRAIDBannerViewTapTest, ImageForResizeRedrawsIntoABitmapOfTheSize) {
    // 2 by 1: a red pixel, then a blue one.
    const auto image = platform::Image::fromPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    ASSERT_NE(nullptr, image);
    // Doubling both sides turns each source pixel into a 2 by 2 block: columns 0 and 1 are red and
    // columns 2 and 3 blue, in both rows, with no blended colours at the border.
    const auto resized = XMRAIDBannerView::imageForResize(image, {4, 2});
    ASSERT_NE(nullptr, resized);
    EXPECT_EQ(4, resized->pixelWidth());
    EXPECT_EQ(2, resized->pixelHeight());
    const std::vector<uint8_t> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    const auto& rgba = resized->rgba();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Four pixels per row and four bytes per pixel: pixel (2, 1) covers bytes (1 * 4 + 2)
            // * 4 = 24 up to 27.
            const std::vector<uint8_t> pixel(rgba.begin() + (y * 4 + x) * 4, rgba.begin() + (y * 4 + x) * 4 + 4);
            EXPECT_EQ(x < 2 ? red : blue, pixel) << x << "," << y;
        }

    // A null source is not an error: it gives a bitmap of the asked size with all 3 * 2 * 4 = 24
    // bytes zero, which is fully transparent.
    const auto blank = XMRAIDBannerView::imageForResize(nullptr, {3, 2});
    ASSERT_NE(nullptr, blank);
    EXPECT_EQ(std::vector<uint8_t>(3 * 2 * 4, 0), blank->rgba());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Sizes that cannot become a bitmap give null: a zero or negative side, one that is not a
    // number, a side that is too long, and 16000 by 16000, which has too many pixels in all. NaN
    // needs its own row because every ordered comparison with it is false, so a plain test for `<=
    // 0` would let it pass.
    for (const platform::Size size : {platform::Size{0, 10}, platform::Size{10, -1}, platform::Size{nan, 10},
                                      platform::Size{1e9, 1}, platform::Size{16000, 16000}})
        EXPECT_EQ(nullptr, XMRAIDBannerView::imageForResize(image, size)) << size.width << "x" << size.height;
}

}  // namespace
}  // namespace brontalzel
