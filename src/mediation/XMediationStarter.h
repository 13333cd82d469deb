#pragma once

#include <memory>

#include "views/XAdViewMediationStarter.h"

namespace brontalzel {

// The ad view's way into the mediation coordinator: settles the shared
// coordinator from the ad view's request and starts its load.
class XMediationStarter : public XAdViewMediationStarter {
public:
    void startMediation(const std::shared_ptr<XAdView>& adView, const Request& request) override;
};

// Makes mediation available to every ad view: registers the starter with the
// class registry under XAdViewMediationStarter::kRegisteredName. Call once at
// start-up, before the first load (calling it again does no harm). A static
// initialiser would not do, since a static archive drops object files that
// nothing names.
void registerMediation();

}  // namespace brontalzel
