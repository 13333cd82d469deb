#pragma once

#include <memory>

#include "platform/ui/WebView.h"

namespace brontalzel {

// A web view that adds nothing of its own; nothing in the library makes one.
class XMRAIDBaseView : public platform::WebView {
public:
    static std::shared_ptr<XMRAIDBaseView> create(const platform::Rect& frame = {});

protected:
    explicit XMRAIDBaseView(const platform::Rect& frame);
};

}  // namespace brontalzel
