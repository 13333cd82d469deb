/*
 * Shows an image ad: it downloads the picture, decodes it, crops or scales it to the banner and
 * reports either success or an error to a weakly held delegate. The ad view passed to the load is
 * remembered, because a tap later opens the click-through URL through it. Only the create that
 * takes a delegate adds the tap gesture and watches the device orientation, and the destructor
 * undoes that watch. Callbacks from gestures and notifications hold the banner weakly, while a
 * running download keeps it alive.
 */
#include "views/XMRAIDBannerView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"
#include "views/XAdView.h"

namespace brontalzel {

namespace {

// Pixels per side of a bitmap of `size` points, or 0 when it cannot be made.
int bitmapSide(double points) {
    // Infinite, not-a-number, zero, negative and too large sizes all give 0. Testing first also
    // keeps the rounded value within the range of an int.
    if (!std::isfinite(points) || points <= 0 || points > platform::Image::kMaxSide) return 0;
    // Rounds to the nearest pixel but never down to nothing: 2.5 gives 3, and 0.3 gives 1.
    return std::max(1, static_cast<int>(std::lround(points)));
}

// Nearest-neighbour resampling of `image` into `width` by `height` pixels;
// transparent where the image has no usable bitmap.
std::vector<uint8_t> resampled(const platform::Image& image, int width, int height) {
    // The buffer starts as zeros, which is transparent in RGBA. Widening the first factor makes
    // the whole product size_t, so it does not overflow an int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    const int sourceWidth = image.pixelWidth();
    const int sourceHeight = image.pixelHeight();
    const std::vector<uint8_t>& source = image.rgba();
    // The loops below index the source by its stated size, so a buffer of any other length would
    // be read out of bounds.
    if (sourceWidth <= 0 || sourceHeight <= 0 || source.size() != static_cast<size_t>(sourceWidth) * sourceHeight * 4)
        return pixels;
    for (int y = 0; y < height; ++y) {
        // Each target row takes the source row at the same proportion, rounded down. Shrinking 4
        // rows to 2 picks rows 0 and 2; growing 2 rows to 4 picks 0, 0, 1, 1. As y stays below
        // height, the result stays below sourceHeight.
        const int sourceY = static_cast<int>(int64_t(y) * sourceHeight / height);
        for (int x = 0; x < width; ++x) {
            const int sourceX = static_cast<int>(int64_t(x) * sourceWidth / width);
            // Rows lie one after another without padding, four bytes to a pixel: in an image 10
            // pixels wide, column 3 of row 2 starts at byte (2 * 10 + 3) * 4 = 92.
            const size_t from = (static_cast<size_t>(sourceY) * sourceWidth + sourceX) * 4;
            const size_t to = (static_cast<size_t>(y) * width + x) * 4;
            for (int channel = 0; channel < 4; ++channel) pixels[to + channel] = source[from + channel];
        }
    }
    return pixels;
}

}  // namespace

// The gesture and the observer are added after construction, because both need a weak pointer to
// the banner, which exists only once a shared_ptr owns it.
std::shared_ptr<XMRAIDBannerView> XMRAIDBannerView::create(const platform::Rect& frame,
                                                           std::weak_ptr<XMRAIDBannerViewDelegate> delegate) {
    BZ_LOG_SCOPE();
    // The image view's own set-up, not this class's plain create().
    std::shared_ptr<XMRAIDBannerView> banner(new XMRAIDBannerView(frame));
    banner->delegate_ = std::move(delegate);
    banner->setUserInteractionEnabled(true);
    banner->addSingleTapGesture();
    banner->observeDeviceOrientation();
    return banner;
}

// Makes a banner without delegate, tap gesture or orientation observer, so it shows images but
// reports nothing and does not react to taps by itself.
std::shared_ptr<XMRAIDBannerView> XMRAIDBannerView::create(const platform::Rect& frame) {
    BZ_LOG_SCOPE();
    return std::shared_ptr<XMRAIDBannerView>(new XMRAIDBannerView(frame));
}

XMRAIDBannerView::XMRAIDBannerView(const platform::Rect& frame) : ImageView(frame) {}

XMRAIDBannerView::~XMRAIDBannerView() {
    // Ending the notifications must match an earlier begin, so a banner that never began them
    // leaves the device alone.
    if (!observesDeviceOrientation_) return;
    // The observer is registered under the banner's bare address and has to go before that address
    // can belong to another object.
    platform::NotificationCenter::defaultCenter().removeObserver(this,
                                                                 platform::kDeviceOrientationDidChangeNotification);
    platform::Device::currentDevice().endGeneratingDeviceOrientationNotifications();
}

std::weak_ptr<XMRAIDBannerView> XMRAIDBannerView::weakSelf() {
    return std::static_pointer_cast<XMRAIDBannerView>(shared_from_this());
}

void XMRAIDBannerView::addSingleTapGesture() {
    // The banner owns the gesture and its delegate object, so strong pointers in these callbacks
    // would keep all three alive for good.
    const std::weak_ptr<XMRAIDBannerView> weak = weakSelf();
    gestureDelegate_ = std::make_shared<platform::GestureRecognizerDelegate>();
    gestureDelegate_->gestureRecognizerShouldReceiveTouch = [weak](platform::TapGestureRecognizer& recognizer,
                                                                   const platform::Touch& touch) {
        const auto self = weak.lock();
        // With the banner gone the touch is let through.
        return !self || self->gestureRecognizerShouldReceiveTouch(recognizer, touch);
    };
    gestureDelegate_->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer =
        [weak](platform::TapGestureRecognizer& recognizer, platform::TapGestureRecognizer& other) {
            const auto self = weak.lock();
            return !self || self->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(recognizer, other);
        };

    gesture_ = platform::TapGestureRecognizer::create(weak, [weak](platform::TapGestureRecognizer& recognizer) {
        if (const auto self = weak.lock()) self->onTap(recognizer);
    });
    gesture_->setNumberOfTapsRequired(1);
    gesture_->setDelegate(gestureDelegate_);
    addGestureRecognizer(gesture_);
    BZ_DEBUG_LOG("\n\nSingle Tap Gesture Added");
}

void XMRAIDBannerView::observeDeviceOrientation() {
    platform::Device::currentDevice().beginGeneratingDeviceOrientationNotifications();
    observesDeviceOrientation_ = true;
    const std::weak_ptr<XMRAIDBannerView> weak = weakSelf();
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Removing first means the banner is registered once at most, so one turn of the device does
    // not call it twice.
    center.removeObserver(this, platform::kDeviceOrientationDidChangeNotification);
    center.addObserver(this, platform::kDeviceOrientationDidChangeNotification, nullptr,
                       [weak](const platform::Notification&) {
                           if (const auto self = weak.lock()) self->orientatioDidChange();
                       });
}

// --- Load ---

void XMRAIDBannerView::loadImageWithURL(const std::optional<platform::Url>& imageURL,
                                        const std::shared_ptr<XAdView>& adView) {
    BZ_LOG_SCOPE();
    // Kept for the tap, which arrives long after this call and needs the ad view to open the URL.
    xAdViewInstance_ = adView;
    // The platform's defaults: its time-out, cookies and body cap, no headers
    // of our own. A missing URL fails in the client as a bad URL.
    platform::HttpRequest request(imageURL ? imageURL->absoluteString() : std::string());
    BZ_DEBUG_LOG("\n\nAsync Call to load image with URL: %s", imageURL ? request.url.c_str() : "(null)");
    // A strong pointer on purpose: the banner and the ad view live until the request has ended, so
    // the outcome can be handled even if the owner has released the banner.
    const auto self = std::static_pointer_cast<XMRAIDBannerView>(shared_from_this());
    platform::HttpClient::shared().sendAsync(std::move(request),
                                             [self, adView](const platform::HttpResult& result) {
                                                 self->imageRequestDidComplete(result, adView);
                                             });
}

void XMRAIDBannerView::imageRequestDidComplete(const platform::HttpResult& result,
                                               const std::shared_ptr<XAdView>& adView) {
    // Each path through this method ends in exactly one report: the client's own error, invalid
    // image data, or success.
    if (result.error) {
        BZ_DEBUG_LOG("\n\nError while requesting image asynchronously");
        reportFailure(*result.error);
        return;
    }
    BZ_DEBUG_LOG("\n\nAsync Response Received");
    // Points into the result instead of copying the body, and is null when there is no response or
    // no body. Both cases then fall under invalid image data, like bytes that do not decode.
    const std::string* body = (result.response && result.response->body) ? &*result.response->body : nullptr;
    const std::shared_ptr<platform::Image> image = body ? platform::Image::fromData(*body) : nullptr;
    if (!image) {
        BZ_DEBUG_LOG("\n\nImage Data is Nil");
        reportFailure(makeXAdError(XAdErrorMessage::InvalidImageData));
        return;
    }
    // The image is in place before success is reported, so the delegate finds the banner already
    // filled.
    showImage(image, adView);
    BZ_DEBUG_LOG("\n\nImage ad loaded successfully");
    reportLoaded();
}

void XMRAIDBannerView::showImage(const std::shared_ptr<platform::Image>& image,
                                 const std::shared_ptr<XAdView>& adView) {
    // Holds for the cropped image; both scaling branches below replace it.
    setContentMode(platform::kViewContentModeCenter);
    if (!isScalingAllowed_) {
        BZ_DEBUG_LOG("\n\nNo Scaling, No Aspect ratio, so going ahead with cropping the image to fit the banner size");
        // A frame wholly outside the bitmap cuts out nothing: no image is shown.
        setImage(image->cropped(frame()));
        return;
    }
    // A missing ad view or slot configuration reads as no aspect ratio to keep, so the image is
    // stretched to fill.
    const std::shared_ptr<XAdSlotConfiguration> slot = adView ? adView->slotConfiguration() : nullptr;
    const bool maintainAspectRatio = slot && slot->maintainAspectRatio;
    BZ_DEBUG_LOG("\n\nScalingAllowed: %d, AspectRatio: %d", isScalingAllowed_, maintainAspectRatio);
    // An image of 300 by 250 in a banner of 320 by 50 is fitted by the smaller factor, 50 / 250 =
    // 0.2, and appears as 60 by 50. Without the aspect ratio it is stretched to 320 by 50.
    if (maintainAspectRatio) {
        BZ_DEBUG_LOG("\n\nImage Scaled with Aspect Ratio.");
        setContentMode(platform::kViewContentModeScaleAspectFit);
    } else {
        BZ_DEBUG_LOG("\n\nImage Scaled to fill.");
        setContentMode(platform::kViewContentModeScaleToFill);
    }
    setImage(image);
}

// The receiver must implement both reports; an empty one is still skipped.
void XMRAIDBannerView::reportLoaded() {
    // Locked once and held for the call, so the delegate cannot be destroyed between the check and
    // the report.
    const std::shared_ptr<XMRAIDBannerViewDelegate> receiver = delegate();
    if (receiver && receiver->xStandardBannerAdDidLoad) receiver->xStandardBannerAdDidLoad(this);
}

void XMRAIDBannerView::reportFailure(const platform::Error& error) {
    const std::shared_ptr<XMRAIDBannerViewDelegate> receiver = delegate();
    if (receiver && receiver->xStandardBannerAdDidFailWithErrorBannerView)
        receiver->xStandardBannerAdDidFailWithErrorBannerView(error, this);
}

// --- Tap ---

void XMRAIDBannerView::onTap(platform::TapGestureRecognizer& recognizer) {
    BZ_LOG_SCOPE();
    // The handler may be called for other states too; only a completed tap opens the URL.
    if (recognizer.state() != platform::kGestureRecognizerStateEnded) return;
    openUrl(clickThroughUrl_);
}

void XMRAIDBannerView::openUrl(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    const std::shared_ptr<XAdView> adView = xAdViewInstance();
    // Without an ad view that still has its slot configuration the tap does nothing. The URL
    // itself is not checked here, and an empty one is passed on.
    if (!adView || !adView->slotConfiguration()) return;
    BZ_DEBUG_LOG("\n\nuser tapped the image banner, now opening URL");
    adView->openUrlInBrowser(url);
}

// Saying yes to every pair lets the banner's tap work beside other tap recognizers instead of one
// shutting out the other.
bool XMRAIDBannerView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    platform::TapGestureRecognizer&, platform::TapGestureRecognizer&) {
    BZ_LOG_SCOPE();
    return true;
}

bool XMRAIDBannerView::gestureRecognizerShouldReceiveTouch(platform::TapGestureRecognizer&,
                                                           const platform::Touch& touch) {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    // A button lying on the banner keeps its own touches, so pressing it does not also open the
    // click-through URL. A touch with no view counts as one on the banner.
    if (!touch.view || !touch.view->isKindOf<platform::Button>()) {
        BZ_DEBUG_LOG("\n\n\nEnd: %s", __func__);
        return true;
    }
    BZ_DEBUG_LOG("\n\n\nEnd as touch is not on a browser view, but it is on a button view. So, ignore the touch: %s",
                 __func__);
    return false;
}

void XMRAIDBannerView::orientatioDidChange() {
    BZ_LOG_SCOPE();
}

std::shared_ptr<platform::Image> XMRAIDBannerView::imageForResize(const std::shared_ptr<platform::Image>& image,
                                                                  platform::Size size) {
    BZ_LOG_SCOPE();
    const int width = bitmapSide(size.width);
    const int height = bitmapSide(size.height);
    // The limit on the total is separate from the limit on each side, and is computed in 64 bits
    // because two allowed sides could overflow an int when multiplied.
    if (width == 0 || height == 0 || int64_t(width) * height > platform::Image::kMaxPixels) return nullptr;
    // Without an image the result is a transparent bitmap of the requested size, not null; at 320
    // by 50 that is 64000 bytes. Null comes back for sizes that cannot be made.
    std::vector<uint8_t> pixels = image ? resampled(*image, width, height)
                                        : std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0);
    return platform::Image::fromPixels(width, height, std::move(pixels));
}

}  // namespace brontalzel
