/*
 * Wraps a plain platform web view in a shared pointer as it is made.
 */
#include "views/XVASTBaseView.h"

namespace brontalzel {

std::shared_ptr<XVASTBaseView> XVASTBaseView::create(const platform::Rect& frame) {
    return std::shared_ptr<XVASTBaseView>(new XVASTBaseView(frame));
}

XVASTBaseView::XVASTBaseView(const platform::Rect& frame) : WebView(frame) {}

}  // namespace brontalzel
