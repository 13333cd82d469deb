#include "views/XVideoAdReader.h"

#include <chrono>
#include <set>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "platform/foundation/UrlEscape.h"
#include "vast/XImpression.h"
#include "vast/XInlineAd.h"
#include "vast/XVASTAd.h"
#include "vast/XVASTException.h"
#include "vast/XVASTXMLParser.h"
#include "vast/XWrapperAd.h"

namespace brontalzel {
namespace {

// The address the last wrapper read points at; none without a wrapper.
XVASTText lastWrapperTagURI(const std::shared_ptr<XVASTAd>& root) {
    if (!root || !root->wrapperAd || root->wrapperAd->empty() || !root->wrapperAd->back()) return std::nullopt;
    return root->wrapperAd->back()->vastTagURI;
}

// The two named failures end the load; any other leaves what was read.
std::optional<platform::Error> errorFor(const XVASTException& failure) {
    if (failure.reason() == XVASTInvalidXMLFormatReason) {
        return makeXAdError(XAdErrorCodeInvalidXMLFormat, failure.message());
    }
    if (failure.reason() == XVASTInvalidURLReason) return makeXAdError(XAdErrorCodeInvalidURL, failure.message());
    return std::nullopt;
}

// Seconds of real time since `start`: the fetches block the main thread, so
// the budget is spent in real time whatever the loop's clock says.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fetches wrapper documents into the shared root until one adds no new
// address; the error when the chain goes past its bound or its budget (a
// fetch cut short by the budget yields no document, which is the same error).
std::optional<platform::Error> followWrapperChain(XVASTXMLParser& parser, double budgetSeconds) {
    const auto start = std::chrono::steady_clock::now();
    std::string previous;
    std::set<std::string> followed;
    size_t fetches = 0;
    for (XVASTText current = lastWrapperTagURI(XVASTAd::sharedInstance()); current && *current != previous;
         current = lastWrapperTagURI(XVASTAd::sharedInstance())) {
        const double left = budgetSeconds - secondsSince(start);
        if (fetches == XVideoAdReader::kMaximumWrapperFetches || followed.count(*current) != 0 || left <= 0) {
            BZ_DEBUG_LOG("\n\nWrapper chain stopped after %zu documents at: %s", fetches, current->c_str());
            return makeXAdError(XAdErrorMessage::InvalidXMLURL);
        }
        previous = *current;
        followed.insert(previous);
        ++fetches;
        BZ_DEBUG_LOG("\n\nWrapper document: %s", previous.c_str());
        parser.loadXMLContentFromURL(current, left);
    }
    return std::nullopt;
}

void appendImpressions(const XVASTList<std::shared_ptr<XImpression>>& impressions, std::vector<platform::Url>& into) {
    if (!impressions) return;
    for (const std::shared_ptr<XImpression>& impression : *impressions) {
        if (!impression || !impression->url || impression->url->empty()) continue;
        if (auto url = platform::Url::parse(platform::percentEscape(*impression->url))) into.push_back(std::move(*url));
    }
}

}  // namespace

XVideoAdReader::Reading XVideoAdReader::read(const std::optional<std::string>& vastText, double chainBudgetSeconds) {
    const std::shared_ptr<XVASTXMLParser> parser = XVASTXMLParser::create();
    XVASTAd::resetInstance();
    Reading reading;
    try {
        parser->loadXMLContentFromString(vastText);
        reading.failure = followWrapperChain(*parser, chainBudgetSeconds);
    } catch (const XVASTException& failure) {
        BZ_DEBUG_LOG("\n\nVAST reader failure: %s, %s", failure.name().c_str(), failure.reason().c_str());
        reading.failure = errorFor(failure);
    }
    reading.root = XVASTAd::sharedInstance();
    if (!reading.failure && !parser->isTrackingEventValid()) {
        reading.failure = makeXAdError(XAdErrorMessage::MissingTrackingData);
    }
    return reading;
}

std::vector<platform::Url> XVideoAdReader::impressionURLs(const std::shared_ptr<XVASTAd>& root) {
    std::vector<platform::Url> urls;
    if (!root) return urls;
    if (root->inlineAd) appendImpressions(root->inlineAd->impresssionArray, urls);
    if (!root->wrapperAd) return urls;
    for (const std::shared_ptr<XWrapperAd>& wrapper : *root->wrapperAd) {
        if (wrapper) appendImpressions(wrapper->impresssionArray, urls);
    }
    return urls;
}

bool XVideoAdReader::hasCreatives(const std::shared_ptr<XVASTAd>& root) {
    return root && root->inlineAd && root->inlineAd->creativesArray && !root->inlineAd->creativesArray->empty();
}

}  // namespace brontalzel
