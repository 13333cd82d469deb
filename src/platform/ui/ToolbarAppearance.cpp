/*
 * Stores the shared toolbar look and finds background images by position and metrics, for its own
 * table and for those of the toolbars.
 */
#include "platform/ui/ToolbarAppearance.h"

namespace brontalzel::platform {

ToolbarAppearance& ToolbarAppearance::shared() {
    static ToolbarAppearance appearance;
    return appearance;
}

void ToolbarAppearance::setBackgroundImage(std::shared_ptr<Image> image, int position, int metrics) {
    // Null erases the entry, so the table never holds a null image that would block the fallback.
    if (image)
        images_[{position, metrics}] = std::move(image);
    else
        images_.erase({position, metrics});
}

std::shared_ptr<Image> ToolbarAppearance::findBackgroundImage(const BackgroundImages& images, int position,
                                                              int metrics) {
    if (auto it = images.find({position, metrics}); it != images.end()) return it->second;
    // Only the position is relaxed: (3, 1) tries (0, 1) next, not (0, 0).
    if (auto it = images.find({kBarPositionAny, metrics}); it != images.end()) return it->second;
    return nullptr;
}

std::shared_ptr<Image> ToolbarAppearance::backgroundImage(int position, int metrics) const {
    return findBackgroundImage(images_, position, metrics);
}

// Assigned in place, so references from shared() stay valid.
void ToolbarAppearance::reset() { *this = ToolbarAppearance(); }

}  // namespace brontalzel::platform
