/*
 * Pairs construction with setUp(), so callers of the factory get a view already set up.
 */
#include "views/XVideoView.h"

namespace brontalzel {

std::shared_ptr<XVideoView> XVideoView::create(const platform::Rect& frame) {
    std::shared_ptr<XVideoView> view(new XVideoView(frame));
    view->setUp();
    return view;
}

XVideoView::XVideoView(const platform::Rect& frame) : XAdView(frame) {}

}  // namespace brontalzel
