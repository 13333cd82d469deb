#pragma once

#include "platform/foundation/Error.h"
#include "platform/ui/Image.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brontalzel::platform {

inline constexpr const char* kPhotoAlbumErrorDomain = "PhotoAlbumErrorDomain";
inline constexpr int64_t kPhotoAlbumErrorUnavailable = 1;
inline constexpr int64_t kPhotoAlbumErrorNoImage = 2;
inline constexpr int64_t kPhotoAlbumErrorWriteFailed = 3;

// The device photo album: a folder the host names. A saved picture becomes a
// new PNG file there ("IMG_0001.png", "IMG_0002.png", ...); no file is ever
// overwritten. Without a folder the album is unavailable.
class PhotoAlbum {
public:
    using SaveCompletion = std::function<void(std::optional<Error> error)>;

    // Writes the image and runs the completion on the main loop afterwards,
    // with none on success.
    static void saveImage(const std::shared_ptr<Image>& image, SaveCompletion completion);

    // ---- Environment face (host shell, demo, tests) ----
    static void setFolder(std::optional<std::filesystem::path> folder);
    static std::optional<std::filesystem::path> folder();
    // The files this process saved, oldest first.
    static std::vector<std::filesystem::path> savedFiles();
    static void reset();  // no folder, nothing saved (files stay on disk)
};

}  // namespace brontalzel::platform
