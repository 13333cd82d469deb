/*
 * Puts a platform web view of the given frame straight into shared ownership, unchanged otherwise.
 */
#include "views/XMRAIDBaseView.h"

namespace brontalzel {

std::shared_ptr<XMRAIDBaseView> XMRAIDBaseView::create(const platform::Rect& frame) {
    return std::shared_ptr<XMRAIDBaseView>(new XMRAIDBaseView(frame));
}

XMRAIDBaseView::XMRAIDBaseView(const platform::Rect& frame) : WebView(frame) {}

}  // namespace brontalzel
