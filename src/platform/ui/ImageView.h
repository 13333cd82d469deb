#pragma once

#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace brontalzel::platform {

// Shows an image by its content mode: scale to fill (0), aspect fit (1), aspect fill (2) or
// centred unscaled (4; the other modes are placed as centred too). Not interactive unless
// asked.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(const Rect& frame = {});
    // A view the size of the image (in points).
    static std::shared_ptr<ImageView> createWithImage(std::shared_ptr<Image> image);

    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    const std::shared_ptr<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image) { highlightedImage_ = std::move(image); }

    Size sizeThatFits(Size size) const override;

    // ---- Environment face ----
    // Where the image lands in the view's bounds (zero without an image).
    Rect displayedImageRect() const;

protected:
    explicit ImageView(const Rect& frame);

private:
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
};

}  // namespace brontalzel::platform
