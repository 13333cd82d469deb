#pragma once

#include <memory>

#include "views/XAdView.h"

namespace brontalzel {

// An ad view that adds nothing of its own; nothing in the library makes one.
class XRichMediaView : public XAdView {
public:
    static std::shared_ptr<XRichMediaView> create(const platform::Rect& frame = {});

protected:
    explicit XRichMediaView(const platform::Rect& frame);
};

}  // namespace brontalzel
