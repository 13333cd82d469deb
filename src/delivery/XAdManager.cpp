/*
 * Requests an ad for a slot, sorts the server's answer into image, rich media, video, redirect,
 * mediation or no ad, and hands it to the renderer or the delegate. An answer runs in a fixed
 * order: the per-answer flags are reset, URLs needed after a redirect are kept, a dispatch path
 * runs, and closeResponse reads the flags to report no ad or fire the impression. A new path must
 * therefore raise the flags as the others do. Rich media differs: its impression waits for
 * webViewDidFinishRender. The remaining methods relay video, web view and banner events to the
 * delegate.
 */
#include "delivery/XAdManager.h"

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XAdInfo.h"
#include "delivery/XAdManagerRenderer.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XAdTracker.h"
#include "delivery/XMediationMarkerReader.h"
#include "delivery/XServerCommunicator.h"
#include "delivery/XURLBuilder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UrlEscape.h"
#include "platform/net/UrlError.h"

#include <cctype>
#include <string_view>
#include <utility>

namespace brontalzel {
namespace {

constexpr const char* XAdTypeHTML = "text/html";
constexpr const char* XAdTypeXML = "text/xml";
// Compared in any letter case, while the two types above are matched exactly.
constexpr const char* kRedirectAdType = "redirect";
constexpr int kRedirectStatusCode = 302;

// The pointer refers to the argument's own storage, so it is good only while that optional lives
// and stays unchanged; the log calls use it at once.
const char* describe(const std::optional<std::string>& text) {
    return text ? text->c_str() : "(null)";
}

bool contains(const std::optional<std::string>& text, std::string_view part) {
    return text && text->find(part) != std::string::npos;
}

// A URL made from text as the platform's string percent escaping leaves it;
// relative text forms a relative URL.
std::optional<platform::Url> urlFromEscapedText(const std::string& text) {
    return platform::Url::parseReference(platform::percentEscape(text));
}

// When a redirect ends in image bytes, the address that was requested is itself the image's
// address, so it is recovered from the answered request.
std::optional<platform::Url> requestUrlOf(const XAdInfo& adInfo) {
    if (!adInfo.httpRequestURL) return std::nullopt;
    return platform::Url::parseReference(adInfo.httpRequestURL->url);
}

// Both marks must be present, in this letter case. The opening one includes a space, so the root
// element has to carry at least one attribute.
bool isVastText(const std::optional<std::string>& text) {
    return text && !text->empty() && contains(text, "<VAST ") && contains(text, "</VAST>");
}

// Either sign is enough: status 302 with any AdType, or AdType "redirect" or "Redirect" with any
// status. The nil test has to come before the dereference, because a record without a usable ad
// array has no type at all.
bool isRedirectAnswer(const XAdInfo& adInfo) {
    return adInfo.httpResponseCode == kRedirectStatusCode ||
           (!XAdManager::isNilString(adInfo.adType) && platform::equalsIgnoreCase(*adInfo.adType, kRedirectAdType));
}

// Non-overlapping occurrences of `part` (lower case) in `text` in any case,
// counted no further than `limit`: the page is neither copied nor read past
// the point where the count is decided.
size_t countOccurrencesIgnoringCase(std::string_view text, std::string_view part, size_t limit) {
    // The part must not be empty, since its first character is read without a check.
    const char first = part.front();
    const char firstUpper = static_cast<char>(std::toupper(static_cast<unsigned char>(first)));
    size_t count = 0;
    size_t at = 0;
    while (count < limit && at + part.size() <= text.size()) {
        const char both[] = {first, firstUpper};
        // A first character without case, such as the "<" and "/" that the callers' parts begin
        // with, takes the single-character search; a letter is looked for in both its cases.
        const size_t found =
            first == firstUpper ? text.find(first, at) : text.find_first_of(std::string_view(both, 2), at);
        // Candidates are found from left to right, so once one is too close to the end no later
        // one can fit either. This also keeps the read of the second character below within the
        // text.
        if (found == std::string_view::npos || found + part.size() > text.size()) break;
        // Most candidates differ at once: the second character decides them.
        const bool secondMatches =
            part.size() < 2 || std::tolower(static_cast<unsigned char>(text[found + 1])) == part[1];
        if (secondMatches && platform::equalsIgnoreCase(text.substr(found, part.size()), part)) {
            ++count;
            // Skipping the whole match keeps occurrences from overlapping: "aa" in "aaa" matches
            // at 0, the search resumes at 2, too little text is left, and the count is 1.
            at = found + part.size();
        } else {
            // A miss moves on by one character only, because a real match may begin right after
            // the false candidate.
            at = found + 1;
        }
    }
    return count;
}

// Something to show: a value that is not empty either.
bool hasContent(const std::optional<std::string>& text) {
    // The text "(null)", which stands for a missing member, counts as nothing to show, just like
    // an empty text.
    return !XAdManager::isNilString(text) && !text->empty();
}

}  // namespace

// Every report goes through here: skipped when the delegate is gone or does
// not implement the operation; the manager outlives the call even when the
// delegate drops it from inside.
template <typename Operation, typename... Arguments>
void XAdManager::tellDelegate(Operation XAdManagerDelegate::*operation, Arguments&&... arguments) {
    // shared_from_this throws when no shared_ptr owns the manager, so nothing may be reported from
    // the constructor or the destructor.
    const auto keepAlive = shared_from_this();
    // The lock also holds the delegate itself for the length of the call, in case the host lets go
    // of it inside its own callback.
    const std::shared_ptr<XAdManagerDelegate> delegate = delegate_.lock();
    if (delegate && (delegate.get()->*operation)) {
        (delegate.get()->*operation)(std::forward<Arguments>(arguments)...);
    }
}

std::shared_ptr<XAdManager> XAdManager::create(std::weak_ptr<XAdManagerAdView> adView,
                                               std::weak_ptr<XAdManagerDelegate> delegate) {
    BZ_LOG_SCOPE();
    std::shared_ptr<XAdManager> manager(new XAdManager(std::move(adView), std::move(delegate)));
    // This cannot move into the constructor: the communicator's callbacks capture
    // weak_from_this(), which stays empty until a shared_ptr owns the manager.
    manager->makeCommunicator();
    return manager;
}

std::shared_ptr<XAdManager> XAdManager::create(std::weak_ptr<XAdManagerDelegate> delegate) {
    BZ_LOG_SCOPE();
    return create(std::weak_ptr<XAdManagerAdView>(), std::move(delegate));
}

XAdManager::XAdManager(std::weak_ptr<XAdManagerAdView> adView, std::weak_ptr<XAdManagerDelegate> delegate)
    : adView_(std::move(adView)), delegate_(std::move(delegate)) {}

XAdManager::~XAdManager() = default;

// The communicator hears this manager through an object that holds it weakly:
// an answer that arrives after the manager is gone reaches no one.
void XAdManager::makeCommunicator() {
    communicatorDelegate_ = std::make_shared<XServerCommunicatorDelegate>();
    const std::weak_ptr<XAdManager> weakSelf = weak_from_this();
    communicatorDelegate_->serverCommunicatorDidReceiveAdInfo = [weakSelf](XServerCommunicator* communicator,
                                                                           std::shared_ptr<XAdInfo> adInfo) {
        if (auto self = weakSelf.lock()) self->serverCommunicatorDidReceiveAdInfo(communicator, std::move(adInfo));
    };
    communicatorDelegate_->serverCommunicatorDidFailWithError = [weakSelf](XServerCommunicator* communicator,
                                                                           std::optional<platform::Error> error) {
        if (auto self = weakSelf.lock()) self->serverCommunicatorDidFailWithError(communicator, std::move(error));
    };
    communicatorDelegate_->serverCommunicatorDidReceiveEmptyAd = [weakSelf](XServerCommunicator* communicator) {
        if (auto self = weakSelf.lock()) self->serverCommunicatorDidReceiveEmptyAd(communicator);
    };
    communicatorDelegate_->dismissVastViewController = [weakSelf] {
        if (auto self = weakSelf.lock()) self->dismissVastViewController();
    };
    serverCommunicator_ = XServerCommunicator::create(communicatorDelegate_);
}

// The communicator is not told here; it gets the settings at the next loadAdWithDomainName. The
// manager's own steps read the new settings at once, even for an answer to a request that was sent
// under the old ones.
void XAdManager::setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
    if (slotConfiguration_ == configuration) return;
    slotConfiguration_ = std::move(configuration);
}

// Nil means absent or the text "(null)" in any case, which is how the ad record describes a
// missing member. An empty text is not nil, so callers that need something to show must test for
// it separately, as hasContent does.
bool XAdManager::isNilString(const std::optional<std::string>& text) {
    BZ_LOG_SCOPE();
    return !text || platform::equalsIgnoreCase(*text, "(null)");
}

// --- Load ---

void XAdManager::loadAdWithDomainName(const std::string& domainName, const std::string& pageName,
                                      const std::string& adPosition, const std::string& keywords,
                                      const std::string& queryString) {
    // A URL that cannot be formed is reported to the delegate before this call returns, and the
    // delegate may drop the manager in response.
    const auto keepAlive = shared_from_this();
    BZ_LOG_SCOPE();
    // These values belong to one load. Left over from the previous ad, the flag would make a plain
    // answer look like a redirect's, and the click and impression URLs would be lent to an ad they
    // do not belong to.
    isRequestRedirected_ = false;
    clickThroughURL_.reset();
    impressionTrackingURL_.reset();

    const bool realTimeBidding = slotConfiguration_ && slotConfiguration_->RTBRequired;
    const char* dataFormat = realTimeBidding ? "sdkl" : "sdk";
    const std::optional<platform::Url> url = XURLBuilder::URLWithDomainName(
        domainName, dataFormat, pageName, adPosition, keywords, queryString, slotConfiguration_);
    // Has to precede loadURL, so that the request goes out under the same settings its URL was
    // built from.
    serverCommunicator_->setSlotConfiguration(slotConfiguration_);
    loadURL(url, domainName);
}

void XAdManager::loadAdWithRedirectURL(const std::string& fileURL) {
    BZ_LOG_SCOPE();
    // The two flags have different lifetimes. This one lasts until the next loadAdWithDomainName
    // and marks the coming answer as the redirect's; startedRedirectRequest_ is cleared when an
    // answer begins and marks only the answer that caused the request. Both are raised before
    // loadURL, so if the text forms no URL, that failure is reported once and the close of the
    // current answer adds no second report.
    isRequestRedirected_ = true;
    startedRedirectRequest_ = true;
    loadURL(urlFromEscapedText(fileURL), fileURL);
}

// A text that forms no URL fails as the platform fails a request without a
// usable URL, through the failure mapping.
void XAdManager::loadURL(const std::optional<platform::Url>& url, const std::string& text) {
    if (!url) {
        serverCommunicatorDidFailWithError(serverCommunicator_.get(),
                                           platform::makeUrlError(platform::kURLErrorBadURL, text));
        return;
    }
    serverCommunicator_->loadURL(*url);
}

// --- Dispatcher ---

void XAdManager::serverCommunicatorDidReceiveAdInfo(XServerCommunicator* communicator,
                                                    std::shared_ptr<XAdInfo> adInfo) {
    const auto keepAlive = shared_from_this();
    BZ_LOG_SCOPE();
    platform::systemLog("Received async response from server");
    // Must run before any dispatch, so that the close judges this answer alone and not what an
    // earlier one left in the flags.
    beginResponse();
    if (adInfo) {
        BZ_DEBUG_LOG("\n\nAdType: %s, FileUrl: %s, ImpUrl: %s, ClkUrl: %s, status: %d, MIME type: %s",
                     describe(adInfo->adType), describe(adInfo->fileURL), describe(adInfo->impressionTrackingURL),
                     describe(adInfo->clickTrackingURL), adInfo->httpResponseCode, describe(adInfo->MIMEType));
        // Comes before the dispatch because the paths below use the base URL and the click URL
        // that are stored here.
        takeCarriedValues(*adInfo);
    }

    // The ad view's settings, which the host may have replaced since this
    // manager was made.
    const std::shared_ptr<XAdManagerAdView> view = adView_.lock();
    const std::shared_ptr<XAdSlotConfiguration> viewSlot = view ? view->slotConfiguration() : nullptr;
    const bool realTimeBidding = viewSlot && viewSlot->RTBRequired;
    // A missing record is dispatched nowhere and leaves the flags down. The close then reports
    // code 1002 for a first answer, or an empty ad when it answered the redirect request.
    if (adInfo) {
        if (realTimeBidding) {
            dispatchRealTimeBiddingAnswer(adInfo, communicator);
        } else {
            dispatchOrdinaryAnswer(adInfo, communicator);
        }
    }
    BZ_DEBUG_LOG("\n\nisUseCaseHandled: %d, isRequestRedirected: %d, isWaitingForCompletion: %d, "
                 "isMediationUseCase: %d",
                 isUseCaseHandled_, isRequestRedirected_, isWaitingForCompletion_, isMediationUseCase_);
    closeResponse(adInfo);
}

// Clears what describes a single answer. isRequestRedirected_ and the carried URLs are left alone
// on purpose, since they must reach from the first answer of a load to the answer of its redirect
// request. The new tracker starts without the URLs of the answer before.
void XAdManager::beginResponse() {
    isUseCaseHandled_ = false;
    isMediationUseCase_ = false;
    isWaitingForCompletion_ = false;
    startedRedirectRequest_ = false;
    refusedFurtherRedirect_ = false;
    reportedRedirectEmptyAd_ = false;
    reportedEmptyMarker_ = false;
    tracker_ = XAdTracker::create();
}

// The first answer of a load lends its click and impression URLs to the
// answer of its redirect request, which carries none of its own.
void XAdManager::takeCarriedValues(XAdInfo& adInfo) {
    if (!isNilString(adInfo.fileURL)) baseUrl_ = urlFromEscapedText(*adInfo.fileURL);
    // For example, the first answer brings click URL C and a redirect, so C is stored. The
    // redirect target's record has no click URL, the stored C stays as it is, and the last line of
    // this method writes C into that record.
    if (!isNilString(adInfo.clickTrackingURL)) clickThroughURL_ = adInfo.clickTrackingURL;
    if (!isNilString(adInfo.impressionTrackingURL)) impressionTrackingURL_ = adInfo.impressionTrackingURL;
    // Only the click URL is written back here, because the image path reads it from the record.
    // The impression URL is written back in closeResponse.
    if (!isNilString(clickThroughURL_)) adInfo.clickTrackingURL = clickThroughURL_;
}

void XAdManager::dispatchRealTimeBiddingAnswer(const std::shared_ptr<XAdInfo>& adInfo,
                                               XServerCommunicator* communicator) {
    if (isNilString(adInfo->adType)) {
        // The flag goes up only when the delegate can hear of an empty ad. Otherwise the answer
        // stays unhandled, which lets the close report code 1002 in its place.
        if (delegateImplementsEmptyAd()) {
            reportEmptyAd();
            isUseCaseHandled_ = true;
        }
        return;
    }
    if (*adInfo->adType == XAdTypeXML) {
        processResponseSuccessWithAdInfo(adInfo, communicator);
        isUseCaseHandled_ = true;
        return;
    }
    if (isNilString(adInfo->text)) return;
    // The kind is written before the hand-off; setRichMediaSubType then finds one on the view and
    // leaves it alone.
    if (isInterstitial()) {
        setSubType(XMobileAdSubTypeRichMediaInterstitial);
    } else {
        setSubType(XMobileAdSubTypeRichMediaBanner);
        setMRAIDNotifications();
    }
    loadRichMediaAdWithAdInfo(adInfo, adInfo->text);
}

void XAdManager::dispatchOrdinaryAnswer(const std::shared_ptr<XAdInfo>& adInfo, XServerCommunicator* communicator) {
    // Redirects are tested first, so that a second redirect in the same load reaches the refusal
    // in dispatchRedirectAnswer instead of being shown by its MIME type. An answer to the redirect
    // request that has no MIME type is classified like an ordinary one.
    if (isRedirectAnswer(*adInfo)) {
        dispatchRedirectAnswer(adInfo);
    } else if (isRequestRedirected_ && !isNilString(adInfo->MIMEType)) {
        dispatchAnswerToRedirectRequest(adInfo);
    } else {
        platform::systemLog("\n\nRequest is Normal");
        processResponseSuccessWithAdInfo(adInfo, communicator);
    }
}

// What the redirect target sent is shown by its MIME type. Anything else is
// left to the close, which reports it as an empty ad.
void XAdManager::dispatchAnswerToRedirectRequest(const std::shared_ptr<XAdInfo>& adInfo) {
    if (contains(adInfo->MIMEType, "image")) {
        showRedirectImage(*adInfo);
    } else if (contains(adInfo->MIMEType, "text") && hasContent(adInfo->responseContent)) {
        showRedirectHTML(adInfo, adInfo->responseContent);
    }
}

void XAdManager::dispatchRedirectAnswer(const std::shared_ptr<XAdInfo>& adInfo) {
    platform::systemLog("\n\nRequest is redirected");
    // The sources are tried in order: the address in FileUrl, then HTML in Text, then the body
    // itself judged by its MIME type. The first one present decides, so an answer with both
    // FileUrl and Text is followed, not shown.
    if (!isNilString(adInfo->fileURL)) {
        // One redirect per load: a chain of redirects would never end.
        if (isRequestRedirected_) {
            // Showing nothing is not enough here: isRequestRedirected_ is already up and would
            // keep the close from reporting code 1002. This flag overrides that.
            refusedFurtherRedirect_ = true;
        } else {
            loadAdWithRedirectURL(*adInfo->fileURL);
        }
        return;
    }
    if (!isNilString(adInfo->text)) {
        showRedirectHTML(adInfo, adInfo->text);
        return;
    }
    // Nothing is flagged, so the close decides: code 1002 for the first answer of a load, an empty
    // ad for the answer to the redirect request.
    if (isNilString(adInfo->MIMEType)) return;
    if (contains(adInfo->MIMEType, "image")) {
        showRedirectImage(*adInfo);
    } else if (contains(adInfo->MIMEType, "text")) {
        if (hasContent(adInfo->responseContent)) {
            showRedirectHTML(adInfo, adInfo->responseContent);
        } else {
            reportRedirectEmptyAd();
        }
    }
}

void XAdManager::showRedirectImage(const XAdInfo& adInfo) {
    setRedirectSubType(XMobileAdSubTypeRedirectImageBanner);
    // The renderer gets the address that was requested, not the body that arrived.
    loadImageAdTypeWithURL(requestUrlOf(adInfo));
    isUseCaseHandled_ = true;
}

void XAdManager::showRedirectHTML(const std::shared_ptr<XAdInfo>& adInfo, const std::optional<std::string>& html) {
    setRedirectSubType(XMobileAdSubTypeRedirectHTMLBanner);
    // No flag is raised here: loadRichMediaAdWithAdInfo does so itself, and only if the renderer
    // takes the page.
    loadRichMediaAdWithAdInfo(adInfo, html);
}

void XAdManager::reportRedirectEmptyAd() {
    platform::systemLog("\n\nRedirect: Empty Ad");
    reportedRedirectEmptyAd_ = true;
    // If the delegate does not take empty ads, the answer stays unhandled, and on the first answer
    // of a load the close reports code 1002 instead.
    if (delegateImplementsEmptyAd()) {
        reportEmptyAd();
        isUseCaseHandled_ = true;
    }
}

void XAdManager::setRedirectSubType(XMobileAdSubType bannerSubType) {
    // An interstitial has one redirect kind for images and HTML alike, so the banner kind passed
    // in is ignored for it.
    if (isInterstitial()) {
        setSubType(XMobileAdSubTypeRedirectInterstitial);
    } else {
        setSubType(bannerSubType);
        setMRAIDNotifications();
    }
}

// Reads the three flags once: no ad, or the impression of what was handed
// on. An HTML ad fires its impression later, from the render permission; a
// mediated ad fires none.
void XAdManager::closeResponse(const std::shared_ptr<XAdInfo>& adInfo) {
    // The host shows an instream ad itself, so neither a failure nor an impression is raised here.
    // The impression travels inside the page, as the image that
    // getHTMLWithImpressionURLEmbeddedInImage adds.
    if (slotConfiguration_ && slotConfiguration_->instreamHTMLAd) return;
    // The empty marker was reported as no ad already.
    if (reportedEmptyMarker_) return;

    const bool redirectUnderWay = isRequestRedirected_ || startedRedirectRequest_;
    // The refused redirect is tested on its own because redirectUnderWay is true in that case and
    // would hide it. While a first answer has only started its redirect request, all the rest
    // stays quiet: the outcome belongs to the next answer.
    if (refusedFurtherRedirect_ || (!isUseCaseHandled_ && !isWaitingForCompletion_ && !redirectUnderWay)) {
        platform::systemLog("\n\nZel: No ads available from Server");
        reportFailure(makeXAdError(XAdErrorMessage::NoAdsAvailableFromServer));
        return;
    }
    // The answer to the redirect request showed nothing: the host hears of it.
    if (isRequestRedirected_ && !startedRedirectRequest_ && !isUseCaseHandled_ && !isWaitingForCompletion_ &&
        !reportedRedirectEmptyAd_) {
        // This may raise isUseCaseHandled_, which would let the impression step below run; the
        // return that follows prevents it.
        reportRedirectEmptyAd();
    }
    // An impression counts an ad shown: a redirect that showed nothing fires none.
    if (reportedRedirectEmptyAd_) return;
    if (isUseCaseHandled_ && !isWaitingForCompletion_ && !isMediationUseCase_) {
        platform::systemLog("\n\nAd is displayed successfully");
        if (!adInfo) {
            processImpressionTracking(impressionTrackingURL_);
            return;
        }
        // takeCarriedValues has already stored the record's own URL if it had one, so this changes
        // the record only when the URL comes from the answer before the redirect.
        if (!isNilString(impressionTrackingURL_)) adInfo->impressionTrackingURL = impressionTrackingURL_;
        processImpressionTracking(adInfo->impressionTrackingURL);
    }
}

// --- Classifier ---

void XAdManager::processResponseSuccessWithAdInfo(const std::shared_ptr<XAdInfo>& adInfo,
                                                  XServerCommunicator* communicator) {
    BZ_LOG_SCOPE();
    // An answer from a communicator other than the manager's own is not classified and stays
    // unhandled.
    if (!adInfo || communicator != serverCommunicator_.get()) return;
    const bool isVast = isVastText(adInfo->text);

    // The order decides when an answer fits several branches. A mediation marker in the text wins
    // over every AdType, and VAST text is played as video even when AdType says "text/html" or
    // names an image.
    if (adInfo->text && XMediationMarkerReader::containsMarker(*adInfo->text)) {
        startClientSideMediation(*adInfo);
    } else if (slotConfiguration_ && slotConfiguration_->instreamHTMLAd && isVast) {
        platform::systemLog("ZelSDK: Instream HTML Ad Request detected. Terminating SDK Flow.");
        loadRichMediaAdWithAdInfo(adInfo, adInfo->text);
    } else if (adInfo->adType == XAdTypeXML || isVast) {
        // Left unhandled, the closing step reports 1002 and fires nothing.
        if (!canPlayVideo()) return;
        loadVastAdWithAdInfo(adInfo);
        // Handled and not waiting is the pair that makes the close fire the impression as soon as
        // the video has been handed over.
        isUseCaseHandled_ = true;
        isWaitingForCompletion_ = false;
    } else if (!isNilString(adInfo->adType) && contains(adInfo->adType, "image")) {
        setSubType(XMobileAdSubTypeImage);
        if (const std::shared_ptr<XAdManagerAdView> view = adView_.lock()) {
            view->setEnterForegroundNotification();
            view->setOrientationNotification();
        }
        loadImageAdTypeWithAdInfo(adInfo);
        isUseCaseHandled_ = true;
        isWaitingForCompletion_ = false;
    } else if (adInfo->adType == XAdTypeHTML) {
        // The flags are left to the call, which raises them only once the renderer has taken the
        // page. An AdType that fits no branch falls through unhandled, and a first answer then
        // ends in code 1002.
        loadRichMediaAdWithAdInfo(adInfo, adInfo->text);
    }
}

void XAdManager::startClientSideMediation(const XAdInfo& adInfo) {
    const std::shared_ptr<XAdManagerDelegate> delegate = delegate_.lock();
    // The delegate is called directly, not through tellDelegate, because the flags below may go up
    // only if someone took the mediation. Without such a delegate, or without a readable request,
    // the answer stays unhandled.
    if (!delegate || !delegate->startMediationWithAdView) return;
    // The text is dereferenced without a test: the caller has already found the marker in it.
    const std::optional<XMediationMarkerRequest> request =
        XMediationMarkerReader::readRequest(*adInfo.text, slotConfiguration_.get());
    if (!request) return;
    delegate->startMediationWithAdView(adView_.lock(), request->placementId, request->size, true);
    isUseCaseHandled_ = true;
    isWaitingForCompletion_ = false;
    // Keeps the close from firing the impression URL for an ad that a mediated network shows.
    isMediationUseCase_ = true;
}

// --- Small steps ---

void XAdManager::setMRAIDNotifications() {
    BZ_LOG_SCOPE();
    if (const std::shared_ptr<XAdManagerAdView> view = adView_.lock()) {
        view->setOrientationNotification();
        view->setEnterForegroundNotification();
    }
}

void XAdManager::setSubType(XMobileAdSubType subType) {
    BZ_DEBUG_LOG("\n\nMobileAdSubTypes: %d", static_cast<int>(subType));
    if (const std::shared_ptr<XAdManagerAdView> view = adView_.lock()) view->setMobileAdSubTypes(subType);
}

// A video plays full screen in an interstitial, and in a banner slot only in
// the movie player the host handed over: without one the ad cannot be shown,
// so it is neither handed off nor counted (no impression, no preroll kind,
// which would keep the slot from refreshing).
bool XAdManager::canPlayVideo() const {
    if (isInterstitial() || moviePlayerInstance_) return true;
    platform::systemLog("ZelSDK: A video ad in a banner slot needs the host's movie player; none was handed over.");
    return false;
}

// Without an ad view the answer is no, so a manager made with only a delegate follows the banner
// rules, including the need for a host movie player before a video is shown.
bool XAdManager::isInterstitial() const {
    const std::shared_ptr<XAdManagerAdView> view = adView_.lock();
    return view && view->mobileAdTypes() == XMobileAdTypeInterstitial;
}

// "(null)" forms a URL; the tracking request declines to send it. The empty
// text forms none, so nothing is tried for it.
void XAdManager::processImpressionTracking(const std::optional<std::string>& text) {
    BZ_LOG_SCOPE();
    if (!text || text->empty()) return;
    const std::optional<platform::Url> url = platform::Url::parseReference(*text);
    if (!url) return;
    if (!tracker_) tracker_ = XAdTracker::create();
    tracker_->setImpressionURL(url);
    // The same tracker also serves trackImpressionURLs, so the list is set again here and not
    // assumed to hold this URL.
    tracker_->setImpressionURLs({*url});
    tracker_->setSlotConfiguration(slotConfiguration_);
    tracker_->trackImpressions();
}

// --- Renderer hand-offs ---

void XAdManager::loadImageAdTypeWithAdInfo(const std::shared_ptr<XAdInfo>& adInfo) {
    const auto keepAlive = shared_from_this();
    BZ_LOG_SCOPE();
    std::optional<platform::Url> clickThroughURL;
    std::optional<platform::Url> imageURL;
    if (adInfo) {
        if (!isNilString(adInfo->clickTrackingURL)) clickThroughURL = platform::Url::parseReference(*adInfo->clickTrackingURL);
        if (adInfo->fileURL) imageURL = platform::Url::parseReference(*adInfo->fileURL);
    }
    observeForegroundThenOrientation();
    showImage(imageURL, clickThroughURL);
}

// The dispatcher has already asked a banner to register.
void XAdManager::loadImageAdTypeWithURL(const std::optional<platform::Url>& url) {
    const auto keepAlive = shared_from_this();
    BZ_LOG_SCOPE();
    std::optional<platform::Url> clickThroughURL;
    // The redirect target's answer has no click URL, so the one kept from the first answer is
    // used.
    if (!isNilString(clickThroughURL_)) clickThroughURL = urlFromEscapedText(*clickThroughURL_);
    showImage(url, clickThroughURL);
}

void XAdManager::showImage(const std::optional<platform::Url>& imageURL,
                           const std::optional<platform::Url>& clickThroughURL) {
    platform::systemLog("\n\nImage Ad");
    // The local copy keeps the renderer alive if renderer_ is replaced while it is showing the ad.
    const std::shared_ptr<XAdManagerRenderer> renderer = renderer_;
    if (renderer && renderer->showImageAd(*this, imageURL, clickThroughURL)) {
        tellDelegate(&XAdManagerDelegate::refreshAd);
    }
}

void XAdManager::loadVastAdWithAdInfo(const std::shared_ptr<XAdInfo>& adInfo) {
    const auto keepAlive = shared_from_this();
    BZ_LOG_SCOPE();
    platform::systemLog("\n\nVAST Ad");
    setSubType(isInterstitial() ? XMobileAdSubTypeVideoInterstitial : XMobileAdSubTypePreroll);
    if (const std::shared_ptr<XAdManagerRenderer> renderer = renderer_) {
        // Unlike images and rich media, a video is not followed by refreshAd, and the flags are
        // left to the caller.
        renderer->showVideoAd(*this, adInfo ? adInfo->text : std::nullopt);
    }
}

void XAdManager::loadRichMediaAdWithAdInfo(const std::shared_ptr<XAdInfo>& adInfo,
                                           const std::optional<std::string>& html) {
    BZ_LOG_SCOPE();
    // The base is the last FileUrl received. After a redirect that is the address the page was
    // fetched from, so relative links in the page resolve against it.
    loadRichMediaAdWithAdInfo(adInfo, html, baseUrl_);
}

void XAdManager::loadRichMediaAdWithAdInfo(const std::shared_ptr<XAdInfo>&, const std::optional<std::string>& html,
                                           const std::optional<platform::Url>& baseUrl) {
    const auto keepAlive = shared_from_this();
    BZ_LOG_SCOPE();
    // Tested before the empty marker, so an instream host receives even a page that would
    // elsewhere be reported as no ad.
    if (slotConfiguration_ && slotConfiguration_->instreamHTMLAd) {
        handInstreamHTMLToHost(html);
        return;
    }
    // Comes before the kind is written and the view is registered, so an empty answer leaves the
    // view as it was.
    if (isEmptyGifString(html)) {
        sendFailDelegateForEmptyGif();
        return;
    }
    setRichMediaSubType();
    observeForegroundThenOrientation();
    const std::shared_ptr<XAdManagerRenderer> renderer = renderer_;
    // A refusal leaves both flags down, and the close then treats the answer as one that showed
    // nothing.
    if (!renderer || !renderer->showRichMediaAd(*this, html, baseUrl)) return;
    tellDelegate(&XAdManagerDelegate::refreshAd);
    // Holds back the impression at the close; webViewDidFinishRender fires it once rendering is
    // allowed.
    isWaitingForCompletion_ = true;
    isUseCaseHandled_ = true;
}

// The host shows the HTML itself; nothing is rendered, flagged or refreshed.
void XAdManager::handInstreamHTMLToHost(const std::optional<std::string>& html) {
    const std::shared_ptr<XAdManagerDelegate> delegate = delegate_.lock();
    if (!delegate || !delegate->adManagerHandleInstreamHTMLAdRequest) return;
    delegate->adManagerHandleInstreamHTMLAdRequest(this, getHTMLWithImpressionURLEmbeddedInImage(html).value_or(""));
}

// Only a view that has no kind yet gets one: a redirect has written its own.
void XAdManager::setRichMediaSubType() {
    const std::shared_ptr<XAdManagerAdView> view = adView_.lock();
    if (view && view->mobileAdSubTypes() != XMobileAdSubTypeNone) return;
    if (isInterstitial()) {
        setSubType(XMobileAdSubTypeRichMediaInterstitial);
        platform::systemLog("Rich Media Ad - Interstitial");
    } else {
        setSubType(XMobileAdSubTypeRichMediaBanner);
        platform::systemLog("Rich Media Ad - Banner");
    }
}

void XAdManager::observeForegroundThenOrientation() {
    if (const std::shared_ptr<XAdManagerAdView> view = adView_.lock()) {
        view->setEnterForegroundNotification();
        view->setOrientationNotification();
    }
}

std::optional<std::string> XAdManager::getHTMLWithImpressionURLEmbeddedInImage(
    const std::optional<std::string>& html) const {
    BZ_LOG_SCOPE();
    // With no impression URL the page goes out unchanged. Otherwise a one-by-one image with that
    // address is added after the whole text, so that displaying the page requests the URL.
    if (isNilString(impressionTrackingURL_)) return html;
    return html.value_or("(null)") + " <img src=\"" + *impressionTrackingURL_ +
           "\" width=\"1\" height=\"1\" alt=\"\" />";
}

bool XAdManager::isEmptyGifString(const std::optional<std::string>& html) {
    BZ_LOG_SCOPE();
    if (!html || html->empty()) return false;
    // Stopping at 2 is enough to tell exactly one from more: a page with five links is read only
    // up to its second and is then ruled out.
    if (countOccurrencesIgnoringCase(*html, "<a href", 2) != 1) return false;
    if (countOccurrencesIgnoringCase(*html, "<img ", 2) != 1) return false;
    // One or two mentions are accepted, so the limit is 3: a page with four counts as 3 and is not
    // taken for the empty marker.
    const size_t markers = countOccurrencesIgnoringCase(*html, "/default/empty.gif", 3);
    return markers == 1 || markers == 2;
}

void XAdManager::sendFailDelegateForEmptyGif() {
    BZ_LOG_SCOPE();
    // Raised so that the close, which finds the answer unhandled, does not report a second failure
    // for it.
    reportedEmptyMarker_ = true;
    reportFailure(makeXAdError(XAdErrorMessage::EmptyGifResponse));
}

void XAdManager::trackImpressionURLs(std::vector<platform::Url> urls) {
    // beginResponse makes a tracker for each answer; this covers a call that comes before the
    // first one.
    if (!tracker_) tracker_ = XAdTracker::create();
    tracker_->setSlotConfiguration(slotConfiguration_);
    tracker_->setImpressionURLs(std::move(urls));
    tracker_->trackImpressions();
}

// --- Relays ---

void XAdManager::dismissVastViewController() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::dismissVastVideoView);
}

void XAdManager::dismissVastViewControllerOnMemoryWarning() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::dismissVastVideoViewOnMemoryWarning);
}

// Ends in the same delegate operation as dismissVastViewController, so the delegate cannot tell
// the two apart.
void XAdManager::dismissVastInterstitialView() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::dismissVastVideoView);
}

// Video, web view and standard banner all report through adManagerDidLoad with only the manager as
// argument, so the call does not show which kind of ad has loaded.
void XAdManager::vastVideoAdDidLoad() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidLoad, this);
}

void XAdManager::vastVideoViewDidClickVideoWithURL(std::optional<platform::Url> url) {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidClickOnAdWithURL, this, std::move(url));
}

void XAdManager::vastVideoViewDismissOnMemoryWarning() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::prerollDidFinishOnMemoryWarning, this);
}

void XAdManager::prerollDidFinishWithPlayer(std::shared_ptr<platform::MoviePlayerController> player) {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::prerollDidFinishPlayingWithPlayer, std::move(player));
}

void XAdManager::vastVideoViewDidPauseVideo(double time) {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidPauseVideo, this, time);
}

void XAdManager::vastVideoViewDidResume(double time) {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidResume, this, time);
}

void XAdManager::vastVideoViewDidSkipVideo(double time) {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidSkipVideo, this, time);
}

void XAdManager::vastVideoViewDidFinishQuartile(int32_t quartile) {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidFinishQuartile, this, quartile);
}

void XAdManager::VASTVideoViewDidEnterFullScreen() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidEnterFullScreen, this);
}

void XAdManager::VASTVideoViewDidExitFullScreen() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidExitFullScreen, this);
}

void XAdManager::vastVideoViewDidRewind() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidRewind, this);
}

void XAdManager::vastVideoViewWillOpenInAppBrowser() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerWillOpenInAppBrowser, this);
}

void XAdManager::vastVideoViewWillLeaveApplication() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerWillLeaveAppliation, this);
}

void XAdManager::vastVideoViewDidCloseInAppBrowser() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidCloseInAppBrowser, this);
}

// Only a delegate that hears failures is told; what it hears is the end of
// the preroll.
void XAdManager::playerDidFinishWithErrorWithPlayer(const platform::Error& /*error: not passed on*/,
                                                    std::shared_ptr<platform::MoviePlayerController> player) {
    BZ_LOG_SCOPE();
    const std::shared_ptr<XAdManagerDelegate> delegate = delegate_.lock();
    if (!delegate || !delegate->adManagerDidFailWithError) return;
    // tellDelegate tests this operation separately: a delegate that implements the failure report
    // but not the preroll one hears nothing.
    tellDelegate(&XAdManagerDelegate::prerollDidFinishPlayingWithPlayer, std::move(player));
}

void XAdManager::webViewAgentDidFinishLoad() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidLoad, this);
}

// The error is passed on as it is. The special handling of codes 306 and 1001 applies only to
// failures from the communicator.
void XAdManager::webViewAgentDidFailWithError(const platform::Error& error) {
    BZ_LOG_SCOPE();
    reportFailure(error);
}

void XAdManager::webViewAgentDidExpandAdToFrame(platform::Rect frame) {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adDidExpandToFrame, frame);
}

void XAdManager::webViewAgentDidCollapseAdToFrame(platform::Rect frame) {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adDidCollapseToFrame, frame);
}

bool XAdManager::webViewDidFinishRender(const std::shared_ptr<platform::WebView>& webView) {
    const auto keepAlive = shared_from_this();
    BZ_LOG_SCOPE();
    // Permission is the default; a delegate that implements the question below can withdraw it by
    // returning false.
    isUseCaseHandled_ = true;
    const std::shared_ptr<XAdManagerDelegate> delegate = delegate_.lock();
    if (delegate && delegate->adManagerWebViewDidFinishRender) {
        // Called directly because the answer is needed, which tellDelegate would discard. It
        // decides both whether the impression fires and what the caller is told.
        isUseCaseHandled_ = delegate->adManagerWebViewDidFinishRender(this, webView);
    }
    BZ_DEBUG_LOG("\n\nRendering allowed: %d", isUseCaseHandled_);
    if (!isNilString(impressionTrackingURL_) && isUseCaseHandled_) processImpressionTracking(impressionTrackingURL_);
    return isUseCaseHandled_;
}

void XAdManager::webViewOpenCustomURL(const platform::Url& url) {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerWebViewOpenCustomURL, this, url);
}

void XAdManager::xStandardBannerAdDidLoad() {
    BZ_LOG_SCOPE();
    tellDelegate(&XAdManagerDelegate::adManagerDidLoad, this);
}

void XAdManager::xStandardBannerAdDidFailWithErrorBannerView(const platform::Error& error) {
    BZ_LOG_SCOPE();
    reportFailure(error);
}

// --- Failure mapping and reports ---

void XAdManager::serverCommunicatorDidFailWithError(XServerCommunicator*, std::optional<platform::Error> error) {
    const auto keepAlive = shared_from_this();
    BZ_LOG_SCOPE();
    if (error && error->code == XAdErrorCodeIgnored) return;
    // To the host this code is an absence of ads, not a failure. Reports from this method bypass
    // beginResponse and closeResponse, so no second report follows from the close.
    if (error && error->code == XAdErrorCodeContentNotAvailable) {
        reportEmptyAd();
        return;
    }
    reportFailure(std::move(error));
}

void XAdManager::serverCommunicatorDidReceiveEmptyAd(XServerCommunicator*) {
    const auto keepAlive = shared_from_this();
    BZ_LOG_SCOPE();
    reportEmptyAd();
}

// tellDelegate does not say whether anyone was listening. Callers that raise isUseCaseHandled_ ask
// here first, so that an unheard empty ad is not taken as handled.
bool XAdManager::delegateImplementsEmptyAd() const {
    const std::shared_ptr<XAdManagerDelegate> delegate = delegate_.lock();
    return delegate && delegate->adManagerDidReceiveEmptyAd;
}

void XAdManager::reportEmptyAd() {
    tellDelegate(&XAdManagerDelegate::adManagerDidReceiveEmptyAd, this);
}

// The error may be absent, as when the communicator fails without one; the delegate then receives
// an empty optional.
void XAdManager::reportFailure(std::optional<platform::Error> error) {
    tellDelegate(&XAdManagerDelegate::adManagerDidFailWithError, std::move(error));
}

}  // namespace brontalzel
