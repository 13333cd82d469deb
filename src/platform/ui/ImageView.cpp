/*
 * Shows an optional image and works out where it lands inside the view's bounds for the current
 * content mode. The rectangle is computed on each call, so it follows changes to bounds, mode or
 * image.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace brontalzel::platform {

std::shared_ptr<ImageView> ImageView::create(const Rect& frame) {
    return std::shared_ptr<ImageView>(new ImageView(frame));
}

std::shared_ptr<ImageView> ImageView::createWithImage(std::shared_ptr<Image> image) {
    // A null image gives a view of zero size.
    const Size size = image ? image->size() : Size{};
    auto view = create(Rect({0, 0}, size));
    view->setImage(std::move(image));
    return view;
}

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

Rect ImageView::displayedImageRect() const {
    if (!image_) return {};
    const Rect b = bounds();
    const Size s = image_->size();
    // Keeps the aspect ratios below from dividing by zero.
    if (s.width <= 0 || s.height <= 0) return {};
    switch (contentMode()) {
        case kViewContentModeScaleToFill:
        case kViewContentModeRedraw:
            return b;
        case kViewContentModeScaleAspectFit:
        case kViewContentModeScaleAspectFill: {
            const double sx = b.width() / s.width;
            const double sy = b.height() / s.height;
            // For a 200 by 100 image in 100 by 100 bounds the ratios are 0.5 and 1: fit gives 100
            // by 50 at y 25, fill gives 200 by 100 at x -50.
            const double factor = contentMode() == kViewContentModeScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const double w = s.width * factor;
            const double h = s.height * factor;
            return {b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h};
        }
        default:
            // Remaining modes keep the image's own size, centred; a larger image gets a negative
            // offset.
            return {b.x() + (b.width() - s.width) / 2, b.y() + (b.height() - s.height) / 2, s.width, s.height};
    }
}

}  // namespace brontalzel::platform
