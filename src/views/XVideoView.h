#pragma once

#include <memory>

#include "views/XAdView.h"

namespace brontalzel {

// An ad view that adds nothing of its own; nothing in the library makes one.
class XVideoView : public XAdView {
public:
    static std::shared_ptr<XVideoView> create(const platform::Rect& frame = {});

protected:
    explicit XVideoView(const platform::Rect& frame);
};

}  // namespace brontalzel
