#pragma once

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

namespace brontalzel::platform {

enum BarStyle : int { kBarStyleDefault = 0, kBarStyleBlack = 1 };
enum BarPosition : int { kBarPositionAny = 0, kBarPositionBottom = 1, kBarPositionTop = 2, kBarPositionTopAttached = 3 };
enum BarMetrics : int { kBarMetricsDefault = 0, kBarMetricsLandscapePhone = 1 };

// The app-wide look of every toolbar: values set here are given to a toolbar when it enters
// a window, unless the toolbar has its own.
class ToolbarAppearance {
public:
    static ToolbarAppearance& shared();

    std::optional<int> barStyle() const { return barStyle_; }
    void setBarStyle(std::optional<int> style) { barStyle_ = style; }
    const std::optional<Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color) { barTintColor_ = std::move(color); }
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color) { tintColor_ = std::move(color); }
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = std::move(color); }
    // A background image for a position and metrics; none removes it.
    void setBackgroundImage(std::shared_ptr<Image> image, int position, int metrics);
    // The exact entry, else the one for any position with the same metrics.
    std::shared_ptr<Image> backgroundImage(int position, int metrics) const;
    using BackgroundImages = std::map<std::pair<int, int>, std::shared_ptr<Image>>;
    const BackgroundImages& backgroundImages() const { return images_; }
    // The lookup rule above, for any table of background images.
    static std::shared_ptr<Image> findBackgroundImage(const BackgroundImages& images, int position, int metrics);

    // Tests: nothing set.
    void reset();

private:
    ToolbarAppearance() = default;
    std::optional<int> barStyle_;
    std::optional<Color> barTintColor_;
    std::optional<Color> tintColor_;
    std::optional<Color> backgroundColor_;
    BackgroundImages images_;
};

}  // namespace brontalzel::platform
