#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace brontalzel::platform {

enum ActivityIndicatorViewStyle : int {
    kActivityIndicatorViewStyleWhiteLarge = 0,
    kActivityIndicatorViewStyleWhite = 1,
    kActivityIndicatorViewStyleGray = 2,
};

// A spinner. While stopped it is hidden when hidesWhenStopped is set (the default).
class ActivityIndicatorView : public View {
public:
    static std::shared_ptr<ActivityIndicatorView> create(const Rect& frame = {});
    static std::shared_ptr<ActivityIndicatorView> createWithStyle(int style);

    int activityIndicatorViewStyle() const { return style_; }
    // Setting the style gives the spinner the style's own colour (a colour set before is dropped).
    void setActivityIndicatorViewStyle(int style);
    // The colour set, else the style's.
    Color color() const;
    void setColor(std::optional<Color> color) { color_ = std::move(color); }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool value);

protected:
    ActivityIndicatorView(const Rect& frame, int style);

private:
    int style_;
    std::optional<Color> color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace brontalzel::platform
