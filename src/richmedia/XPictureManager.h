#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "richmedia/XPictureManagerDelegate.h"

namespace brontalzel {

namespace platform {
class AlertView;
class Image;
struct AlertViewDelegate;
struct HttpResult;
}  // namespace platform

// Saves a picture an ad asks for to the device's photo album: the user is
// asked first, and only a yes downloads the picture and writes it to the
// album. Every failure goes to the delegate; success is silent.
//
// The URL comes from the ad and is not trusted: only an http or https URL
// with a host is accepted, the download is bounded, and the album names its
// own files, so nothing of the URL reaches the file system.
//
// Main thread only. A download under way, and the album's answer to it, keep
// the manager alive until they have been reported.
class XPictureManager : public std::enable_shared_from_this<XPictureManager> {
public:
    // The most bytes a picture may have; a larger answer fails the download.
    static constexpr size_t kMaxPictureBytes = 8 * 1024 * 1024;

    static std::shared_ptr<XPictureManager> create(std::weak_ptr<XPictureManagerDelegate> delegate);
    ~XPictureManager();

    // Starts the action for the command's parameters: the picture is under
    // "url". Without a usable URL the delegate hears 1004 at once and no
    // alert is shown; otherwise the confirmation alert is shown.
    void storePicture(const std::map<std::string, std::string>& parameters);

    // The confirmation's answer: the cancel button reports 1005, the other
    // button downloads the picture of the command that showed this alert and
    // saves it; any other index does nothing. Each alert keeps its own
    // picture, so with several pending, confirming one never saves another's.
    void alertViewClickedButtonAtIndex(const std::shared_ptr<platform::AlertView>& alertView, int64_t buttonIndex);

    // The photo album's answer: an error goes to the delegate unchanged. The
    // context is not used.
    void imageDidFinishSavingWithErrorContextInfo(const std::shared_ptr<platform::Image>& image,
                                                  const std::optional<platform::Error>& error, void* contextInfo);

    std::shared_ptr<XPictureManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XPictureManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The picture of the latest command; none when it carried no usable URL.
    const std::optional<platform::Url>& imageURL() const { return imageURL_; }
    void setImageURL(std::optional<platform::Url> url) { imageURL_ = std::move(url); }

    // The URL a "url" parameter stands for: escaped for a URL, and only when
    // it is an http or https URL with a host.
    static std::optional<platform::Url> pictureURLFromText(const std::string& text);

private:
    explicit XPictureManager(std::weak_ptr<XPictureManagerDelegate> delegate);

    void showConfirmation(const platform::Url& picture);
    void downloadPicture(const std::optional<platform::Url>& picture);
    void pictureDownloaded(const platform::HttpResult& result);
    void reportFailure(const platform::Error& error);

    std::weak_ptr<XPictureManagerDelegate> delegate_;
    std::optional<platform::Url> imageURL_;
    // The picture each confirmation still on screen asks about; an entry
    // goes with the alert's answer.
    std::map<const platform::AlertView*, platform::Url> pendingPictures_;
    std::shared_ptr<platform::AlertViewDelegate> alertDelegate_;
};

}  // namespace brontalzel
