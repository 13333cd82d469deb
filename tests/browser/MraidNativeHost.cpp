// The native side of an HTML ad, for the browser tests: a 320 by 50 banner
// (the library's ad view and web view agent, on the headless platform) whose
// page lives in a real browser that the test drives.
//
// One JSON object a line on standard input, one answer a line on standard
// output:
//   {"load": "<creative>"}  -> {"page": "<the page the agent built>", "statements": [...], "host": [...]}
//   {"navigate": "<url>"}   -> {"allowed": <bool>, "statements": [...], "host": [...]}
//   {"tap": true}           -> {"statements": [...], "host": [...]}
// "statements" are what the native side evaluated in the page since the last
// answer, in order; "host" is what the host's delegate heard meanwhile.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "delivery/XMobileAdSubType.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "richmedia/XWebViewAgent.h"
#include "views/XAdView.h"
#include "views/XAdViewDelegate.h"
#include "views/XClickToActionParameters.h"
#include "views/XClickToActionType.h"

namespace brontalzel {
namespace {

using nlohmann::json;

constexpr const char* kPageTextScript = "document.documentElement.outerHTML";
constexpr const char* kBaseURL = "http://ads.example/creative/";

class NativeHost {
public:
    NativeHost() : delegate_(std::make_shared<XAdViewDelegate>()) {
        window_ = platform::Window::create();
        root_ = platform::ViewController::create();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        hearHost();
        adView_ = XAdView::create(platform::Rect(0, 0, 320, 50));
        adView_->setDelegate(delegate_);
        adView_->setMobileAdSubTypes(XMobileAdSubTypeRichMediaBanner);
        root_->view()->addSubview(adView_);
        agent_ = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, {});
        adView_->addSubview(agent_);
    }

    json answer(const json& request) {
        json reply;
        if (request.contains("load")) {
            agent_->loadHTMLString(request["load"].get<std::string>(), platform::Url::parse(kBaseURL), adView_);
            settle();
            reply["page"] = agent_->webView()->evaluateJavaScript(kPageTextScript);
        } else if (request.contains("navigate")) {
            reply["allowed"] =
                agent_->webView()->navigate(request["navigate"].get<std::string>(), platform::kWebViewNavigationTypeOther);
            settle();
        } else if (request.contains("tap")) {
            agent_->webView()->tapPage();
            settle();
        } else {
            reply["error"] = "unknown request";
        }
        reply["statements"] = takeStatements();
        reply["host"] = heard_;
        heard_.clear();
        return reply;
    }

private:
    void hearHost() {
        auto note = [this](const char* event) { return [this, event](XAdView*) { heard_.push_back(event); }; };
        delegate_->xAdDidExpand = note("didExpand");
        delegate_->xAdDidCollapse = note("didCollapse");
        delegate_->xAdViewWillLeaveApplication = note("willLeaveApplication");
        delegate_->xAdViewWillOpenInInAppBrowser = note("willOpenInInAppBrowser");
        delegate_->xAdViewDidFailWithError = [this](XAdView*, std::optional<platform::Error>) {
            heard_.push_back("didFail");
        };
        // The host is asked before a call, an SMS or a mail; it declines, so
        // nothing leaves the process.
        delegate_->xAdViewShouldHandleClickToActionParameters =
            [this](XAdView*, unsigned actionType, const XClickToActionParameters& parameters) {
                heard_.push_back("clickToAction " + std::to_string(actionType) + " " +
                                 textParameter(parameters, XParameterCommandURL));
                return false;
            };
    }

    static void settle() { platform::RunLoop::main().drain(); }

    // What the page was told; the agent's own read of the page's text is not for the page.
    std::vector<std::string> takeStatements() {
        std::vector<std::string> statements;
        for (const std::string& statement : agent_->webView()->evaluatedScripts()) {
            if (statement != kPageTextScript) statements.push_back(statement);
        }
        agent_->webView()->clearEvaluatedScripts();
        return statements;
    }

    std::shared_ptr<XAdViewDelegate> delegate_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> root_;
    std::shared_ptr<XAdView> adView_;
    std::shared_ptr<XWebViewAgent> agent_;
    std::vector<std::string> heard_;
};

// The host's folders live in a folder of the process's own, gone at the end.
std::filesystem::path makeSandbox() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bz-mraid-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    platform::setAppFolderRoot(folder);
    return folder;
}

}  // namespace
}  // namespace brontalzel

int main() {
    using brontalzel::NativeHost;
    const std::filesystem::path sandbox = brontalzel::makeSandbox();
    int status = 0;
    {
        NativeHost host;
        std::string line;
        while (std::getline(std::cin, line)) {
            const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
            if (request.is_discarded()) {
                status = 1;
                break;
            }
            std::cout << host.answer(request).dump() << std::endl;
        }
    }
    std::error_code error;
    std::filesystem::remove_all(sandbox, error);
    return status;
}
