#include "views/XAdManagerSeam.h"

#include "delivery/XAdManager.h"

namespace brontalzel {

std::shared_ptr<XAdManager> XAdManagerSeam::makeAdManager(std::weak_ptr<XAdManagerAdView> adView,
                                                          std::weak_ptr<XAdManagerDelegate> delegate) {
    return XAdManager::create(std::move(adView), std::move(delegate));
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
