/*
 * Carries a store-picture command through confirmation, download, decoding and saving to the photo
 * album. storePicture checks the URL and shows an alert, whose answer comes back through
 * alertViewClickedButtonAtIndex; a yes leads to downloadPicture, pictureDownloaded and then the
 * album's callback. The map of pending pictures ties each alert to its own URL, so a later command
 * cannot change what an earlier alert downloads. Failures along the way end in reportFailure,
 * which needs a live delegate to pass them on.
 */
#include "richmedia/XPictureManager.h"

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "platform/foundation/UrlEscape.h"
#include "platform/net/HttpClient.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/LocalizedString.h"

namespace brontalzel {
namespace {

constexpr const char* kPictureURLParameter = "url";

// The confirmation's texts are keys of the host app's own translations.
constexpr const char* kConfirmationMessageKey = "Save Photos";
constexpr const char* kDeclineButtonKey = "No_Title";
constexpr const char* kAcceptButtonKey = "Yes_Title";

bool isWebURL(const platform::Url& url) {
    const std::string scheme = url.scheme();
    // A missing host and an empty one are treated alike, so a URL with a web scheme but no host is
    // refused.
    return (scheme == "http" || scheme == "https") && !url.host().value_or("").empty();
}

bool isSuccessStatus(int statusCode) {
    return statusCode >= 200 && statusCode < 300;
}

// The picture an answer carries: none for a failed status or bytes that are
// not an image.
std::shared_ptr<platform::Image> pictureFromResult(const platform::HttpResult& result) {
    // The null checks come first because the status and body are read through the response. A 404
    // whose body is an image still yields no picture.
    if (!result.response || !result.response->body || !isSuccessStatus(result.response->statusCode)) {
        return nullptr;
    }
    return platform::Image::fromData(*result.response->body);
}

}  // namespace

XPictureManager::XPictureManager(std::weak_ptr<XPictureManagerDelegate> delegate) : delegate_(std::move(delegate)) {}

XPictureManager::~XPictureManager() {
    BZ_LOG_SCOPE();
}

std::shared_ptr<XPictureManager> XPictureManager::create(std::weak_ptr<XPictureManagerDelegate> delegate) {
    BZ_LOG_SCOPE();
    // The constructor is private, which rules out std::make_shared. The alert delegate is attached
    // afterwards because its callback needs a weak pointer to an already owned manager.
    auto manager = std::shared_ptr<XPictureManager>(new XPictureManager(std::move(delegate)));
    manager->alertDelegate_ = std::make_shared<platform::AlertViewDelegate>();
    manager->alertDelegate_->alertViewClickedButtonAtIndex =
        [weak = std::weak_ptr<XPictureManager>(manager)](const std::shared_ptr<platform::AlertView>& alertView,
                                                         int64_t buttonIndex) {
            if (auto self = weak.lock()) self->alertViewClickedButtonAtIndex(alertView, buttonIndex);
        };
    return manager;
}

std::optional<platform::Url> XPictureManager::pictureURLFromText(const std::string& text) {
    // Escaping happens before parsing, so the scheme and host are checked on the very URL that is
    // returned and later downloaded.
    std::optional<platform::Url> url = platform::Url::parse(platform::percentEscape(text));
    if (!url || !isWebURL(*url)) return std::nullopt;
    return url;
}

void XPictureManager::storePicture(const std::map<std::string, std::string>& parameters) {
    BZ_LOG_SCOPE();
    // The delegate may release its last reference to the manager while handling a failure; this
    // one keeps the object valid until the method returns.
    const auto keepAlive = shared_from_this();
    const auto parameter = parameters.find(kPictureURLParameter);
    imageURL_ = parameter == parameters.end() ? std::nullopt : pictureURLFromText(parameter->second);
    if (!imageURL_) {
        BZ_DEBUG_LOG("No usable picture URL in the command");
        reportFailure(makeXAdError(XAdErrorMessage::InvalidURI));
        return;
    }
    BZ_DEBUG_LOG("Picture URL: %s", imageURL_->absoluteString().c_str());
    showConfirmation(*imageURL_);
}

void XPictureManager::showConfirmation(const platform::Url& picture) {
    const std::shared_ptr<platform::AlertView> alert = platform::AlertView::create(
        std::nullopt, platform::localizedString(kConfirmationMessageKey), alertDelegate_,
        platform::localizedString(kDeclineButtonKey), {platform::localizedString(kAcceptButtonKey)});
    // Recorded before the alert is shown, so its answer can find the picture. The key is only an
    // address and does not own the alert; should a new alert reuse an old address,
    // insert_or_assign replaces the stale entry.
    pendingPictures_.insert_or_assign(alert.get(), picture);
    alert->show();
}

void XPictureManager::alertViewClickedButtonAtIndex(const std::shared_ptr<platform::AlertView>& alertView,
                                                    int64_t buttonIndex) {
    BZ_LOG_SCOPE();
    if (!alertView) return;
    const bool isCancel = buttonIndex == alertView->cancelButtonIndex();
    const bool isAccept = buttonIndex == alertView->firstOtherButtonIndex();
    // Leaving before the lookup keeps the entry in place for a later cancel or accept.
    if (!isCancel && !isAccept) return;
    std::optional<platform::Url> picture;
    if (const auto pending = pendingPictures_.find(alertView.get()); pending != pendingPictures_.end()) {
        // Copied out before the erase destroys it. Each entry serves one answer: a second accept
        // from the same alert finds none and reports InvalidURI.
        picture = pending->second;
        pendingPictures_.erase(pending);
    }
    if (isCancel) {
        reportFailure(makeXAdError(XAdErrorMessage::UserCancelled));
    } else {
        downloadPicture(picture);
    }
}

void XPictureManager::downloadPicture(const std::optional<platform::Url>& picture) {
    // An alert this manager did not show names no picture.
    if (!picture) {
        reportFailure(makeXAdError(XAdErrorMessage::InvalidURI));
        return;
    }
    platform::HttpRequest request(picture->absoluteString());
    request.maxBodyBytes = kMaxPictureBytes;
    // The strong capture keeps the manager alive until the answer has been handled, even if its
    // owner lets go meanwhile.
    platform::HttpClient::shared().sendAsync(
        std::move(request),
        [self = shared_from_this()](platform::HttpResult result) { self->pictureDownloaded(result); });
}

void XPictureManager::pictureDownloaded(const platform::HttpResult& result) {
    // Checked first so the client's own error reaches the delegate instead of being reported as
    // InvalidImageData.
    if (result.error) {
        reportFailure(*result.error);
        return;
    }
    std::shared_ptr<platform::Image> picture = pictureFromResult(result);
    if (!picture) {
        BZ_DEBUG_LOG("The answer holds no picture");
        reportFailure(makeXAdError(XAdErrorMessage::InvalidImageData));
        return;
    }
    // The callback holds both the manager and the image, since this method may have returned by
    // the time the album answers.
    platform::PhotoAlbum::saveImage(picture, [self = shared_from_this(), picture](std::optional<platform::Error> error) {
        self->imageDidFinishSavingWithErrorContextInfo(picture, error, nullptr);
    });
}

void XPictureManager::imageDidFinishSavingWithErrorContextInfo(const std::shared_ptr<platform::Image>&,
                                                               const std::optional<platform::Error>& error, void*) {
    BZ_LOG_SCOPE();
    if (error) reportFailure(*error);
}

void XPictureManager::reportFailure(const platform::Error& error) {
    BZ_DEBUG_LOG("Store picture failed: %s", error.localizedDescription.c_str());
    // Locking once keeps the receiver alive through the check and the call. Its callback is
    // optional, so an unset one is skipped.
    const auto receiver = delegate();
    if (receiver && receiver->pictureManagerDidFailToStorePictureWithError) {
        receiver->pictureManagerDidFailToStorePictureWithError(this, error);
    }
}

}  // namespace brontalzel
