#pragma once

#include <memory>
#include <string>

namespace brontalzel {

class XAdManager;
class XAdManagerAdView;
class XAdView;
struct XAdManagerDelegate;

// How an ad view makes its ad managers and asks them for ads. The standard
// seam makes real managers that send real requests; a test puts its own in
// place for a view (setFor) to count the loads and answer them. The seam is
// kept here, not on the ad view, so the header a host includes names no
// test face.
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

    // The seam `adView` uses: the one set for it, else the standard one.
    static std::shared_ptr<XAdManagerSeam> of(const XAdView& adView);
    // Puts `seam` in place for `adView`; none restores the standard seam.
    // Main thread only; nothing is kept once the view is gone.
    static void setFor(const std::shared_ptr<XAdView>& adView, std::shared_ptr<XAdManagerSeam> seam);
};

}  // namespace brontalzel
