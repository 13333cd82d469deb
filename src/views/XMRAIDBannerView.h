#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Url.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "views/XMRAIDBannerViewDelegate.h"

namespace brontalzel {

namespace platform {
struct HttpResult;
}

class XAdView;

// Shows an image ad: downloads the image, fits it by the slot settings and
// reports the load to its delegate (the ad manager). A single tap opens the
// click-through URL through the ad view's click-through handling.
//
// Fitting: scaling allowed shows the whole image aspect-fitted when the slot
// keeps the aspect ratio, else stretched to the view; scaling not allowed cuts
// the view's frame (origin included, read as bitmap pixels) out of the image
// and shows that centred and unscaled.
//
// Main thread only. A download runs to its end and keeps the banner and its
// ad view alive until its completion has run.
class XMRAIDBannerView : public platform::ImageView {
public:
    // The banner as the ad manager makes it: tap recogniser, delegate (held
    // weakly) and the device-orientation observation.
    static std::shared_ptr<XMRAIDBannerView> create(const platform::Rect& frame,
                                                    std::weak_ptr<XMRAIDBannerViewDelegate> delegate);
    // The image view alone: no recogniser, no delegate, no observation.
    static std::shared_ptr<XMRAIDBannerView> create(const platform::Rect& frame = {});
    ~XMRAIDBannerView() override;

    // Starts the download of `imageURL` with the platform's default request
    // and keeps `adView` as the banner's ad view. Exactly one report follows,
    // on the main loop: loaded, the platform's error unchanged, or 1006 when
    // the answer (an error page included) holds no image. A missing URL
    // fails as a bad URL.
    void loadImageWithURL(const std::optional<platform::Url>& imageURL, const std::shared_ptr<XAdView>& adView);

    // The recogniser's action: opens the click-through URL once a tap is
    // recognised (state ended), nothing in any other state.
    void onTap(platform::TapGestureRecognizer& recognizer);
    // Hands `url` to the ad view's click-through when the banner has an ad
    // view with slot settings; nothing otherwise. A missing URL is handed on.
    void openUrl(const std::optional<platform::Url>& url);

    // --- Gesture-recogniser delegate ---
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::TapGestureRecognizer& recognizer, platform::TapGestureRecognizer& other);
    // Refuses a touch that lands on a button, so the button keeps it.
    bool gestureRecognizerShouldReceiveTouch(platform::TapGestureRecognizer& recognizer,
                                             const platform::Touch& touch);

    // The device-orientation observer; the image keeps its place.
    void orientatioDidChange();

    // The image redrawn into a bitmap of `size` (scale 1); a missing image
    // gives a transparent bitmap. None for a size that is not positive or is
    // too big for a bitmap. Nothing in the library uses it.
    static std::shared_ptr<platform::Image> imageForResize(const std::shared_ptr<platform::Image>& image,
                                                           platform::Size size);

    // --- Properties ---
    bool isScalingAllowed() const { return isScalingAllowed_; }
    void setIsScalingAllowed(bool allowed) { isScalingAllowed_ = allowed; }
    std::shared_ptr<XMRAIDBannerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XMRAIDBannerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<platform::Url>& clickThroughUrl() const { return clickThroughUrl_; }
    void setClickThroughUrl(std::optional<platform::Url> url) { clickThroughUrl_ = std::move(url); }
    // Held weakly: the ad view owns the banner as a subview.
    std::shared_ptr<XAdView> xAdViewInstance() const { return xAdViewInstance_.lock(); }
    void setXAdViewInstance(std::weak_ptr<XAdView> adView) { xAdViewInstance_ = std::move(adView); }

protected:
    explicit XMRAIDBannerView(const platform::Rect& frame);

private:
    std::weak_ptr<XMRAIDBannerView> weakSelf();
    void addSingleTapGesture();
    void observeDeviceOrientation();

    void imageRequestDidComplete(const platform::HttpResult& result, const std::shared_ptr<XAdView>& adView);
    void showImage(const std::shared_ptr<platform::Image>& image, const std::shared_ptr<XAdView>& adView);
    void reportLoaded();
    void reportFailure(const platform::Error& error);

    std::shared_ptr<platform::TapGestureRecognizer> gesture_;
    std::shared_ptr<platform::GestureRecognizerDelegate> gestureDelegate_;
    bool isScalingAllowed_ = false;
    std::weak_ptr<XMRAIDBannerViewDelegate> delegate_;
    std::optional<platform::Url> clickThroughUrl_;
    std::weak_ptr<XAdView> xAdViewInstance_;
    bool observesDeviceOrientation_ = false;
};

}  // namespace brontalzel
