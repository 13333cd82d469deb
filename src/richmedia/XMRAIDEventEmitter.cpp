/*
 * Turns native state into JavaScript calls on the page's mraid object and evaluates them in the
 * given web view. Each operation builds one statement from fixed words, rounded numbers or a
 * property set's description, and most pass it to send, which logs and then evaluates it. Codes
 * become words through tables, and a code outside its table produces no statement. The web view is
 * supplied with every call and not kept; the emitter stores only the last state.
 */
#include "richmedia/XMRAIDEventEmitter.h"

#include <array>
#include <string_view>

#include "delivery/ExtendNSLog.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/WebView.h"

namespace brontalzel {
namespace {

// Indexed by XMRAIDState, XPlacementType and XMRAIDFeature.
constexpr std::array<const char*, 5> kStateWords = {
    MRAIDBridgeSLoading, MRAIDBridgeSDefault, MRAIDBridgeSExpanded, MRAIDBridgeSHidden, MRAIDBridgeSResized,
};
constexpr std::array<const char*, 2> kPlacementWords = {
    MRAIDBridgePTypeInline,
    MRAIDBridgePTypeInterstitial,
};
constexpr std::array<const char*, 5> kFeatureWords = {
    MRAIDBridgeFeatureSMS,          MRAIDBridgeFeatureTel,         MRAIDBridgeFeatureCalendar,
    MRAIDBridgeFeatureStorePicture, MRAIDBridgeFeatureInlineVideo,
};

template <size_t N>
const char* wordFor(const std::array<const char*, N>& words, int64_t code) {
    // The code is widened to 64 bits, so a negative int and a huge unsigned value both fall
    // outside the range instead of wrapping into it. With the two placement words, 0 and 1 give a
    // word, while -1 and 2 give null.
    if (code < 0 || code >= static_cast<int64_t>(N)) {
        return nullptr;
    }
    return words[static_cast<size_t>(code)];
}

const char* boolWord(bool value) {
    return value ? MRAIDBridgeTrue : MRAIDBridgeFalse;
}

// The text inside a single-quoted JavaScript string literal that reads back as
// `text`: nothing in it can end the literal or the statement.
std::string escapedForStringLiteral(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        // Read as unsigned, since bytes of UTF-8 text may be negative as plain char and would then
        // pass for control characters below.
        const auto c = static_cast<unsigned char>(text[i]);
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8. JavaScript engines before ES2019
        // treat them as line ends, which break a string literal. The length test keeps the
        // look-ahead inside the text.
        const bool lineOrParagraphSeparator = c == 0xE2 && i + 2 < text.size() &&
                                              static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                                              (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                                               static_cast<unsigned char>(text[i + 2]) == 0xA9);
        // The backslash is escaped along with the quotes; otherwise one at the end of the text
        // would swallow the closing quote. The text it's becomes it\'s.
        if (c == '\\' || c == '\'' || c == '"') {
            escaped += '\\';
            escaped += static_cast<char>(c);
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c < 0x20) {
            // Always two hex digits, as JavaScript's \x form requires: a tab becomes \x09, and a
            // digit that follows it stays separate.
            escaped += platform::formatC("\\x%02X", c);
        } else if (lineOrParagraphSeparator) {
            escaped += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips the two remaining bytes of the separator; the loop's own step passes the
            // first.
            i += 2;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

using platform::concat;

// Numbers as "%.0f" writes them.
std::string whole(double value) {
    return platform::fixedText(value, 0);
}

// An object literal with bare keys, pasted into the call without quotes: 320 by 49.6 gives
// {width:320,height:50}.
std::string sizeLiteral(const platform::Size& size) {
    return concat({"{width:", whole(size.width), ",height:", whole(size.height), "}"});
}

std::string positionLiteral(const platform::Rect& frame) {
    return concat({"{x:", whole(frame.x()), ",y:", whole(frame.y()), ",width:", whole(frame.width()),
                   ",height:", whole(frame.height()), " }"});
}

void evaluateIn(const XMRAIDEventEmitter::WebViewPtr& webView, const std::string& statement) {
    // Without a web view the statement is dropped silently. The answer of the evaluation is not
    // used.
    if (webView) {
        webView->evaluateJavaScript(statement);
    }
}

// Writes the statement to the debug log under the sending operation's name,
// then evaluates it.
void send(const char* function, int line, const std::string& statement,
          const XMRAIDEventEmitter::WebViewPtr& webView) {
    // The statement goes in as an argument of "%s", so a percent sign in it is not read as a
    // format. The function and line come from the caller, because taken here they would name this
    // helper.
    ExtendNSLog(__FILE__, line, function, "%s", statement.c_str());
    evaluateIn(webView, statement);
}

}  // namespace

std::shared_ptr<XMRAIDEventEmitter> XMRAIDEventEmitter::create() {
    return std::shared_ptr<XMRAIDEventEmitter>(new XMRAIDEventEmitter());
}

void XMRAIDEventEmitter::fireReadyEventForWebView(const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    send(__func__, __LINE__, concat({"mraid.fireEvent('", MRAIDBridgeEReady, "');"}), webView);
}

void XMRAIDEventEmitter::fireEventForEvent(const std::string& event, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    // The event name is placed between the quotes as given, so it has to be a plain word; only the
    // error texts are escaped.
    send(__func__, __LINE__, concat({"mraid.fireEvent('", event, "');"}), webView);
}

void XMRAIDEventEmitter::setViewable(bool viewable, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    send(__func__, __LINE__, concat({"mraid.setViewable(", boolWord(viewable), ");"}), webView);
}

void XMRAIDEventEmitter::reportErrorMessage(const std::string& message, const std::string& action,
                                            const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    // Both texts are free-form, so both are escaped before they go between single quotes.
    const std::string statement = "mraid.fireErrorEvent('" + escapedForStringLiteral(message) + "','" +
                                  escapedForStringLiteral(action) + "');";
    BZ_DEBUG_LOG("%s", statement.c_str());
    // Evaluates on the main thread whatever thread reports the error; the other operations
    // evaluate on the thread that calls them. Capturing by reference works because the call waits
    // until the lambda has run.
    platform::runOnMainAndWait([&webView, &statement] { evaluateIn(webView, statement); });
}

void XMRAIDEventEmitter::setSupported(bool supported, int feature, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    const char* featureWord = wordFor(kFeatureWords, feature);
    // An unknown feature leaves the page's support table untouched, with no statement logged or
    // sent.
    if (featureWord == nullptr) {
        return;
    }
    send(__func__, __LINE__, concat({"mraid.setSupports('", featureWord, "',", boolWord(supported), ");"}), webView);
}

void XMRAIDEventEmitter::setPlacementType(int placementType, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    const char* placementWord = wordFor(kPlacementWords, placementType);
    if (placementWord == nullptr) {
        return;
    }
    send(__func__, __LINE__, concat({"mraid.setPlacementType('", placementWord, "');"}), webView);
}

void XMRAIDEventEmitter::setState(unsigned state, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    // Stored before the word is looked up and before the page hears of it, so code that runs
    // during the evaluation already reads the new state. A code without a word is stored too, but
    // the page is not told.
    state_.store(static_cast<XMRAIDState>(state));
    const char* stateWord = wordFor(kStateWords, state);
    if (stateWord == nullptr) {
        return;
    }
    send(__func__, __LINE__, concat({"mraid.setState('", stateWord, "');"}), webView);
}

void XMRAIDEventEmitter::setScreenSize(const platform::Size& size, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    send(__func__, __LINE__, concat({"mraid.setScreenSize(", sizeLiteral(size), ");"}), webView);
}

void XMRAIDEventEmitter::setMaxSize(const platform::Size& size, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    send(__func__, __LINE__, concat({"mraid.setMaxSize(", sizeLiteral(size), ");"}), webView);
}

void XMRAIDEventEmitter::setCurrentPosition(const platform::Rect& frame, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    send(__func__, __LINE__, concat({"mraid.setCurrentPosition(", positionLiteral(frame), ");"}), webView);
}

void XMRAIDEventEmitter::setDefaultPosition(const platform::Rect& frame, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    send(__func__, __LINE__, concat({"mraid.setDefaultPosition(", positionLiteral(frame), ");"}), webView);
}

void XMRAIDEventEmitter::setExpandProperties(const XMRAIDExpandProperties& properties, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    // The description is pasted in without quotes, so it has to read as a JavaScript expression.
    // The resize and orientation properties below rely on the same.
    send(__func__, __LINE__, concat({"mraid.setExpandProperties(", properties.description(), ");"}), webView);
}

void XMRAIDEventEmitter::setResizeProperties(const XMRAIDResizeProperties& properties, const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    send(__func__, __LINE__, concat({"mraid.setResizeProperties(", properties.description(), ");"}), webView);
}

void XMRAIDEventEmitter::setOrientationProperties(const XMRAIDOrientationProperties& properties,
                                                  const WebViewPtr& webView) {
    BZ_LOG_SCOPE();
    send(__func__, __LINE__, concat({"mraid.setOrientationProperties(", properties.description(), ");"}), webView);
}

}  // namespace brontalzel
