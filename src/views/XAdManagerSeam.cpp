#include "views/XAdManagerSeam.h"

#include "delivery/XAdManager.h"
#include "views/XAdViewRenderer.h"

namespace brontalzel {

std::shared_ptr<XAdManager> XAdManagerSeam::makeAdManager(std::weak_ptr<XAdManagerAdView> adView,
                                                          std::weak_ptr<XAdManagerDelegate> delegate) {
    std::shared_ptr<XAdManager> manager = XAdManager::create(std::move(adView), std::move(delegate));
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

}  // namespace brontalzel
