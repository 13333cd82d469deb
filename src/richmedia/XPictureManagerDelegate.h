#pragma once

#include <functional>

#include "platform/foundation/Error.h"

namespace brontalzel {

class XPictureManager;

// What a picture manager tells its owner (the web view agent) when a picture
// the ad asked for was not stored. The operation is optional: an empty member
// is one the receiver does not implement. Success is never reported. The
// picture manager holds this object weakly.
struct XPictureManagerDelegate {
    // The error is the library's own (1004, 1005, 1006) or the one the
    // download or the photo album gave, unchanged.
    std::function<void(XPictureManager* manager, const platform::Error& error)>
        pictureManagerDidFailToStorePictureWithError;
};

}  // namespace brontalzel
