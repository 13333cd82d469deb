#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BrontalZelSDK.h"

namespace demo {

// Plays the ad page's part, since the headless web view runs no script:
// sends the MRAID commands the page's script would send (a navigation to
// "mraid://<command>?..."), and reports every MRAID statement the library
// evaluates in the page.
class PagePlayer {
public:
    using Tell = std::function<void(const std::string& who, const std::string& what, const std::string& detail,
                                    nlohmann::json facts)>;

    explicit PagePlayer(Tell tell) : tell_(std::move(tell)) {}

    // The web view the library shows the page in; the latest one seen is the current page.
    void watch(const std::shared_ptr<brontalzel::platform::WebView>& webView);
    bool hasPage() const { return current() != nullptr; }
    // Tells what the library said to the pages since the last look.
    void reportStatements();
    // The page sends a command: "expand", "close", "open?url=..." and so on.
    void send(const std::string& command);
    void forget();

    // A parameter value as the page's script sends it: percent-encoded.
    static std::string encodeValue(const std::string& text);

private:
    struct Watched {
        std::weak_ptr<brontalzel::platform::WebView> webView;
        size_t statementsSeen = 0;
    };
    std::shared_ptr<brontalzel::platform::WebView> current() const;

    Tell tell_;
    std::vector<Watched> watched_;
};

}  // namespace demo
