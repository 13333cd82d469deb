#pragma once

namespace brontalzel {

// The ad's MRAID state, as the emitter holds it and the page hears it.
enum XMRAIDState : unsigned {
    XMRAIDStateLoading = 0,
    XMRAIDStateDefault = 1,
    XMRAIDStateExpanded = 2,
    XMRAIDStateHidden = 3,
    XMRAIDStateResized = 4,
};

}  // namespace brontalzel
