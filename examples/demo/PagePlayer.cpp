/*
 * Stands in for the script of the ad page. Web views handed to watch are kept as weak references
 * in order of arrival, and the newest one still alive counts as the page. A command goes out as a
 * navigation of that view, while a counter kept per view lets reportStatements tell each statement
 * once.
 */
#include "PagePlayer.h"

#include <cctype>

namespace demo {

using brontalzel::platform::WebView;

void PagePlayer::watch(const std::shared_ptr<WebView>& webView) {
    if (!webView) return;
    for (const Watched& seen : watched_) {
        // Adding a known view again would restart its counter at 0 and tell its old statements
        // twice.
        if (seen.webView.lock() == webView) return;
    }
    watched_.push_back(Watched{webView, 0});
}

std::shared_ptr<WebView> PagePlayer::current() const {
    for (auto it = watched_.rbegin(); it != watched_.rend(); ++it) {
        if (auto webView = it->webView.lock()) return webView;
    }
    return nullptr;
}

// Only the bridge's statements: the library's own questions to the engine
// (the page's HTML, the user agent) are no part of the conversation.
void PagePlayer::reportStatements() {
    for (Watched& seen : watched_) {
        const auto webView = seen.webView.lock();
        if (!webView) continue;
        const std::vector<std::string>& statements = webView->evaluatedScripts();
        // The counter also moves past the statements skipped below, so they are not looked at
        // again.
        for (; seen.statementsSeen < statements.size(); ++seen.statementsSeen) {
            const std::string& statement = statements[seen.statementsSeen];
            if (statement.find("mraid") == std::string::npos) continue;
            tell_("page", "<- " + statement, {}, {{"statement", statement}});
        }
    }
}

void PagePlayer::send(const std::string& command) {
    const auto webView = current();
    if (!webView) {
        tell_("page", "(no page to send " + command + " from)", {}, nlohmann::json::object());
        return;
    }
    // What was evaluated before the command is told first, which keeps the told order true to
    // events.
    reportStatements();
    const std::string url = "mraid://" + command;
    tell_("page", "-> " + url, {}, {{"command", url}});
    webView->navigate(url, brontalzel::platform::kWebViewNavigationTypeOther);
}

void PagePlayer::forget() { watched_.clear(); }

std::string PagePlayer::encodeValue(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type keeps bytes above 127 valid for isalnum and c >> 4 within 0 to 15; '/'
    // (0x2F) becomes "%2F".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

}  // namespace demo
