/*
 * Encodes images as PNG and writes them as numbered files into the configured folder, remembering
 * the path of each successful save. Encoding and writing happen on the calling thread under one
 * mutex, so saves run one after another and a folder change waits for the current save. Only the
 * completion is deferred, to the main loop.
 */
#include "platform/services/PhotoAlbum.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

#include <stb_image_write.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>

namespace brontalzel::platform {
namespace {

// The last number tried. Names are padded to at least four digits, so 12 gives IMG_0012.png and
// 12345 gives IMG_12345.png.
constexpr int kMaxFileIndex = 99999;

struct AlbumState {
    std::mutex mutex;
    std::optional<std::filesystem::path> folder;
    std::vector<std::filesystem::path> saved;
};

AlbumState& album() {
    static AlbumState state;
    return state;
}

std::optional<std::string> encodePng(const Image& image) {
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // Four bytes per pixel with no padding between rows: an image 100 pixels wide has a stride of
    // 400 bytes.
    const int ok = stbi_write_png_to_func(append, &png, image.pixelWidth(), image.pixelHeight(), 4,
                                          image.rgba().data(), image.pixelWidth() * 4);
    if (!ok || png.empty()) return std::nullopt;
    return png;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        // A write may accept only part of the bytes, so each round continues from where the last
        // one stopped.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Creates a new file (never opening an existing one) and writes the bytes.
std::optional<std::filesystem::path> writeNewFile(const std::filesystem::path& folder, const std::string& bytes) {
    for (int index = 1; index <= kMaxFileIndex; ++index) {
        auto path = folder / formatC("IMG_%04d.png", index);
        // O_EXCL makes the existence check and the creation one step, so a file made by another
        // process in between is not overwritten.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A taken name moves on to the next number; any other failure, such as a missing
            // folder, ends the search at once.
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        const bool ok = writeAll(fd, bytes);
        // Closing can report a write error that came late, so it counts towards success.
        const bool closed = ::close(fd) == 0;
        if (ok && closed) return path;
        std::error_code ignored;
        // Removes the incomplete file, so a failed save leaves no broken picture and its number
        // can be used again.
        std::filesystem::remove(path, ignored);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Error> save(const std::shared_ptr<Image>& image) {
    auto& state = album();
    std::lock_guard lock(state.mutex);
    // The folder is checked first, so a null image without a folder reports the album as
    // unavailable.
    if (!state.folder) {
        return Error::make(kPhotoAlbumErrorDomain, kPhotoAlbumErrorUnavailable, "The photo album is not available.");
    }
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) {
        return Error::make(kPhotoAlbumErrorDomain, kPhotoAlbumErrorNoImage, "The picture holds no image.");
    }
    auto png = encodePng(*image);
    std::error_code ignored;
    // The error is ignored because a folder that could not be made shows up as a failed open in
    // writeNewFile().
    std::filesystem::create_directories(*state.folder, ignored);
    auto path = png ? writeNewFile(*state.folder, *png) : std::nullopt;
    if (!path) {
        return Error::make(kPhotoAlbumErrorDomain, kPhotoAlbumErrorWriteFailed,
                           "The picture could not be saved to the photo album.");
    }
    state.saved.push_back(*path);
    return std::nullopt;
}

}  // namespace

void PhotoAlbum::saveImage(const std::shared_ptr<Image>& image, SaveCompletion completion) {
    auto error = save(image);
    if (!completion) return;
    postToMain([completion = std::move(completion), error = std::move(error)] { completion(error); });
}

void PhotoAlbum::setFolder(std::optional<std::filesystem::path> folder) {
    auto& state = album();
    std::lock_guard lock(state.mutex);
    state.folder = std::move(folder);
}

std::optional<std::filesystem::path> PhotoAlbum::folder() {
    auto& state = album();
    std::lock_guard lock(state.mutex);
    return state.folder;
}

std::vector<std::filesystem::path> PhotoAlbum::savedFiles() {
    auto& state = album();
    std::lock_guard lock(state.mutex);
    return state.saved;
}

void PhotoAlbum::reset() {
    auto& state = album();
    std::lock_guard lock(state.mutex);
    state.folder.reset();
    state.saved.clear();
}

}  // namespace brontalzel::platform
