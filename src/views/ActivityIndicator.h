#pragma once

#include <memory>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/View.h"

namespace brontalzel {

// A clear overlay with a small gray spinner, 50 by 50 points, centred on a
// parent view (5 points above its middle) while something loads.
class ActivityIndicator : public platform::View {
public:
    // A plain view, with no spinner.
    static std::shared_ptr<ActivityIndicator> create(const platform::Rect& frame = {});
    // An overlay for `parent`, not shown yet. A missing parent gives an
    // overlay of zero size whose show and hide place nothing.
    static std::shared_ptr<ActivityIndicator> createWithView(const std::shared_ptr<platform::View>& parent);
    ~ActivityIndicator() override;

    const std::shared_ptr<platform::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    void setActivityIndicator(std::shared_ptr<platform::ActivityIndicatorView> spinner) {
        activityIndicator_ = std::move(spinner);
    }
    // Held weakly: a shown overlay is the parent's subview, so a strong link
    // back would keep both alive for good.
    std::shared_ptr<platform::View> parentView() const { return parentView_.lock(); }
    void setParentView(const std::shared_ptr<platform::View>& parent) { parentView_ = parent; }

    // Covers the parent's frame, centres the spinner on the parent's current
    // size, starts it and puts the overlay on top of the parent's subviews.
    void show();
    // Stops the spinner and takes the overlay away.
    void hide();

private:
    explicit ActivityIndicator(const platform::Rect& frame);
    platform::Rect spinnerFrame() const;

    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
    std::weak_ptr<platform::View> parentView_;
};

}  // namespace brontalzel
