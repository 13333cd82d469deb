/*
 * Gives an ad view the object through which it makes ad managers and starts loads. A table held
 * here maps a view's ownership to the seam set for it, and a view with no entry gets the one
 * shared standard seam. Setting a seam also sweeps out the entries of views that have died, so a
 * view's destructor has nothing to undo here.
 */
#include "views/XAdManagerSeam.h"

#include <map>

#include "delivery/XAdManager.h"
#include "views/XAdView.h"
#include "views/XAdViewRenderer.h"

namespace brontalzel {
namespace {

// Keyed by the view's ownership, so a later view at the same address never
// finds an earlier view's seam.
using SeamsByView =
    std::map<std::weak_ptr<const platform::Responder>, std::shared_ptr<XAdManagerSeam>, std::owner_less<>>;

SeamsByView& seamsByView() {
    static SeamsByView seams;
    return seams;
}

}  // namespace

std::shared_ptr<XAdManager> XAdManagerSeam::makeAdManager(std::weak_ptr<XAdManagerAdView> adView,
                                                          std::weak_ptr<XAdManagerDelegate> delegate) {
    std::shared_ptr<XAdManager> manager = XAdManager::create(std::move(adView), std::move(delegate));
    // The renderer is built from the manager, so the manager must exist first. The two are joined
    // before the manager is returned, so a load the caller starts finds its renderer in place.
    manager->setRenderer(XAdViewRenderer::create(manager));
    return manager;
}

void XAdManagerSeam::loadAd(XAdManager& manager, const std::string& domainName, const std::string& pageName,
                            const std::string& adPosition, const std::string& keywords,
                            const std::string& queryString) {
    manager.loadAdWithDomainName(domainName, pageName, adPosition, keywords, queryString);
}

const std::shared_ptr<XAdManagerSeam>& XAdManagerSeam::standard() {
    static const std::shared_ptr<XAdManagerSeam> seam = std::make_shared<XAdManagerSeam>();
    return seam;
}

std::shared_ptr<XAdManagerSeam> XAdManagerSeam::of(const XAdView& adView) {
    const SeamsByView& seams = seamsByView();
    const auto found = seams.find(adView.weak_from_this());
    return found == seams.end() ? standard() : found->second;
}

void XAdManagerSeam::setFor(const std::shared_ptr<XAdView>& adView, std::shared_ptr<XAdManagerSeam> seam) {
    SeamsByView& seams = seamsByView();
    std::erase_if(seams, [](const auto& entry) { return entry.first.expired(); });
    const std::weak_ptr<const platform::Responder> key = adView;
    if (seam) {
        seams[key] = std::move(seam);
    } else {
        seams.erase(key);
    }
}

}  // namespace brontalzel
