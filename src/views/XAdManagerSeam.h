#pragma once

#include <memory>
#include <string>

namespace brontalzel {

class XAdManager;
class XAdManagerAdView;
struct XAdManagerDelegate;

// How an ad view makes its ad managers and asks them for ads. The standard
// seam makes real managers that send real requests; a test puts its own in
// place to count the loads and answer them.
class XAdManagerSeam {
public:
    virtual ~XAdManagerSeam() = default;

    // A new manager serving `adView` and reporting to `delegate`, with the
    // renderer that shows its ads in that view.
    virtual std::shared_ptr<XAdManager> makeAdManager(std::weak_ptr<XAdManagerAdView> adView,
                                                      std::weak_ptr<XAdManagerDelegate> delegate);
    // Asks the manager for an ad; it answers through its delegate, possibly
    // before this returns.
    virtual void loadAd(XAdManager& manager, const std::string& domainName, const std::string& pageName,
                        const std::string& adPosition, const std::string& keywords, const std::string& queryString);

    // The seam every ad view starts with.
    static const std::shared_ptr<XAdManagerSeam>& standard();
};

}  // namespace brontalzel
