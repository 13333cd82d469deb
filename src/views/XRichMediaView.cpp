/*
 * Builds an ad view in two steps behind one factory: construction, then setUp().
 */
#include "views/XRichMediaView.h"

namespace brontalzel {

std::shared_ptr<XRichMediaView> XRichMediaView::create(const platform::Rect& frame) {
    std::shared_ptr<XRichMediaView> view(new XRichMediaView(frame));
    // Runs once the shared pointer owns the view.
    view->setUp();
    return view;
}

XRichMediaView::XRichMediaView(const platform::Rect& frame) : XAdView(frame) {}

}  // namespace brontalzel
