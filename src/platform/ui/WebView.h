#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/ui/View.h"
#include "platform/ui/WebRequest.h"

namespace brontalzel::platform {

class WebView;

enum WebViewNavigationType : int {
    kWebViewNavigationTypeLinkClicked = 0,
    kWebViewNavigationTypeFormSubmitted = 1,
    kWebViewNavigationTypeBackForward = 2,
    kWebViewNavigationTypeReload = 3,
    kWebViewNavigationTypeFormResubmitted = 4,
    kWebViewNavigationTypeOther = 5,
};

// The web engine's own error domain and the code of a URL it cannot show.
inline constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
inline constexpr int64_t kWebKitErrorCannotShowURL = 101;
inline constexpr int64_t kWebKitErrorFrameLoadInterrupted = 102;

// What a web view tells its delegate (held weakly). An empty member is not implemented;
// an empty policy allows every navigation.
struct WebViewDelegate {
    std::function<bool(const std::shared_ptr<WebView>&, const WebRequest&, int navigationType)>
        webViewShouldStartLoadWithRequestNavigationType;
    std::function<void(const std::shared_ptr<WebView>&)> webViewDidStartLoad;
    std::function<void(const std::shared_ptr<WebView>&)> webViewDidFinishLoad;
    std::function<void(const std::shared_ptr<WebView>&, const Error&)> webViewDidFailLoadWithError;
};

// A headless web view. Loads are reported through the delegate asynchronously (on the main
// loop): the policy question for every navigation (the first one included), then start and
// finish, or fail. A cancel by the policy is no failure. A new load or stopLoading ends a
// load in progress with -999 (NSURLErrorDomain); a scheme the engine cannot show fails
// with 101 (WebKitErrorDomain). Nothing is fetched or run: the environment plays the page.
class WebView : public View {
public:
    static std::shared_ptr<WebView> create(const Rect& frame = {});
    ~WebView() override;

    std::shared_ptr<WebView> sharedWebView() { return std::static_pointer_cast<WebView>(shared_from_this()); }

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The page is the text itself; its URL is the base URL, else "about:blank".
    // The view keeps one copy of it, shared by the page shown and its history.
    void loadHTMLString(std::string html, const std::optional<Url>& baseURL);
    void loadRequest(const WebRequest& request);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;
    // The request of the page shown (the last one that started), or none.
    std::optional<WebRequest> request() const;

    // Synchronous. Every text is recorded in order. "document.documentElement.outerHTML"
    // answers the page, "navigator.userAgent" the user agent, "document.title" the page's
    // title; anything else answers what the environment's script answerer gives, else "".
    std::string evaluateJavaScript(const std::string& script);

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool value) { scalesPageToFit_ = value; }
    bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
    void setAllowsInlineMediaPlayback(bool value) { allowsInlineMediaPlayback_ = value; }
    bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
    void setMediaPlaybackRequiresUserAction(bool value) { mediaPlaybackRequiresUserAction_ = value; }
    unsigned dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(unsigned types) { dataDetectorTypes_ = types; }

    // The engine's user agent, as navigator.userAgent reads it.
    static std::string userAgent();

    // ---- Environment face: the page's part ----
    // The page navigates (a link, a script, a frame). The policy is asked now and its answer
    // returned; an allowed navigation then loads like any other (start, finish, or a fail).
    // A frame navigation keeps the page and its history and still reports start and finish.
    bool navigate(const std::string& urlText, int navigationType, bool mainDocument = true);
    // A tap on the page: the view's tap recognisers see it.
    bool tapPage();
    // With automatic completion off, a started load waits for finishLoad or failLoad.
    void setAutomaticallyFinishesLoads(bool automatic) { autoFinish_ = automatic; }
    // Ends the load in progress now: finished (optionally with the page text for a request
    // load) or failed with the error. False when no load was in progress.
    bool finishLoad(const std::optional<std::string>& pageText = std::nullopt);
    bool failLoad(const Error& error);
    // Every evaluated script text, in order.
    const std::vector<std::string>& evaluatedScripts() const;
    void clearEvaluatedScripts();
    // Answers scripts that the engine does not know; none means "".
    void setScriptAnswerer(std::function<std::optional<std::string>(const std::string&)> answerer) {
        scriptAnswerer_ = std::move(answerer);
    }
    // The page text shown ("" before any load).
    const std::string& pageText() const;
    // Script sources the page named and the engine let in / kept out: a file URL is let in
    // only for the library's own MRAID script (BrontalZelSDKMRAID.bundle/XMraid.js).
    const std::vector<std::string>& loadedScriptSources() const { return loadedScripts_; }
    const std::vector<std::string>& blockedScriptSources() const { return blockedScripts_; }
    static void setUserAgent(const std::string& userAgent);
    static uint64_t instancesCreated();
    // Tests: the default user agent and a zero count.
    static void reset();

protected:
    explicit WebView(const Rect& frame);

private:
    struct HistoryEntry {
        WebRequest request;
        std::shared_ptr<const std::string> html;  // a loadHTMLString page
    };
    struct PendingLoad {
        uint64_t id = 0;
        HistoryEntry entry;
        int navigationType = kWebViewNavigationTypeOther;
        bool mainDocument = true;
        bool policyAsked = false;
        bool started = false;
        int historyMove = 0;  // -1 back, +1 forward, 0 new entry or reload
        bool isReload = false;
    };

    void beginLoad(HistoryEntry entry, int navigationType, bool mainDocument, int historyMove,
                   bool isReload, bool policyAlreadyAllowed);
    void runPending(uint64_t id);
    void startPending(uint64_t id);
    void completePending(uint64_t id, const std::optional<std::string>& pageText);
    void failPending(uint64_t id, const Error& error);
    void cancelInProgress();
    bool askPolicy(const WebRequest& request, int navigationType);
    void commit(const PendingLoad& load, const std::optional<std::string>& pageText);
    void scanScripts();
    bool canShow(const WebRequest& request) const;
    std::string answerKnownScript(const std::string& script) const;

    std::weak_ptr<WebViewDelegate> delegate_;
    std::vector<HistoryEntry> history_;
    int historyIndex_ = -1;
    std::optional<PendingLoad> pending_;
    uint64_t nextLoadId_ = 1;
    std::shared_ptr<const std::string> page_;
    // Every evaluated statement, kept as one text and where each one ends: a
    // live ad's page hears a dozen and more. The list the environment reads is
    // made from it when asked for.
    std::string scriptRecord_;
    std::vector<uint32_t> scriptEnds_;
    mutable std::vector<std::string> scriptsRead_;
    std::function<std::optional<std::string>(const std::string&)> scriptAnswerer_;
    std::vector<std::string> loadedScripts_;
    std::vector<std::string> blockedScripts_;
    bool autoFinish_ = true;
    bool scalesPageToFit_ = false;
    bool allowsInlineMediaPlayback_ = false;
    bool mediaPlaybackRequiresUserAction_ = true;
    unsigned dataDetectorTypes_ = 0;
};

}  // namespace brontalzel::platform
