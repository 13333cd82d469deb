#pragma once

#include <memory>

namespace brontalzel {

class XAdManager;
struct WebViewAgentDelegate;
struct XMRAIDBannerViewDelegate;
struct XVASTVidoeViewDelegate;

// The ad manager's answers to the renderers it creates: the web view agent's,
// the video view's and the image banner view's protocol objects, each
// operation forwarded to the manager's relay of the same name. The manager
// sits below those renderers and cannot name their protocols, so its
// renderer builds these for it, once, and keeps them for the renderers, which
// hold them weakly. Each holds the manager weakly and keeps it alive for the
// length of a call; once the manager is gone, a report reaches no one.
//
// Each object is built when first asked for: an answer needs one renderer
// only, and every load makes a new manager. Main thread.
class XAdManagerRelays {
public:
    explicit XAdManagerRelays(std::weak_ptr<XAdManager> manager);

    const std::shared_ptr<WebViewAgentDelegate>& webViewAgentDelegate() const;
    const std::shared_ptr<XVASTVidoeViewDelegate>& videoViewDelegate() const;
    const std::shared_ptr<XMRAIDBannerViewDelegate>& bannerViewDelegate() const;

private:
    void makeWebViewAgentDelegate() const;
    void makeVideoViewDelegate() const;
    void makeBannerViewDelegate() const;

    std::weak_ptr<XAdManager> manager_;
    mutable std::shared_ptr<WebViewAgentDelegate> webViewAgentDelegate_;
    mutable std::shared_ptr<XVASTVidoeViewDelegate> videoViewDelegate_;
    mutable std::shared_ptr<XMRAIDBannerViewDelegate> bannerViewDelegate_;
};

}  // namespace brontalzel
