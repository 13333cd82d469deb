/*
 * Turns encoded bytes, files, resource names or raw pixels into shared RGBA bitmaps. A name
 * resolves to candidate files, a file is read whole and its name sets the scale, and the bytes
 * then go to the stb_image decoder. Failure at a step gives a null pointer rather than an
 * exception of its own. Cropping and rescaling leave the source as it is and copy pixels into a
 * new image.
 */
#include "platform/ui/Image.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/foundation/Bundle.h"

namespace brontalzel::platform {

namespace {

constexpr size_t kMaxFileBytes = 64u * 1024u * 1024u;

// Both limits apply: 16384 by 2048 is exactly the 33554432 pixels allowed, while 16384 by 2049 is
// refused although each side fits.
bool sidesAcceptable(int width, int height) {
    return width > 0 && height > 0 && width <= Image::kMaxSide && height <= Image::kMaxSide &&
           int64_t(width) * height <= Image::kMaxPixels;
}

// The point size divides by the scale, so zero, negative, infinite and NaN values become 1.
double usableScale(double scale) { return (std::isfinite(scale) && scale > 0) ? scale : 1.0; }

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const auto length = std::filesystem::file_size(path, ec);
    // The size is checked before reading, so an oversized file is not loaded into memory.
    if (ec || length > kMaxFileBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

double scaleFromFileName(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) return 3.0;
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return 2.0;
    return 1.0;
}

}  // namespace

// Does not check that the pixel count matches the sides; the factories do that before they
// construct.
Image::Image(int width, int height, std::vector<uint8_t> rgba, double scale)
    : width_(width), height_(height), scale_(usableScale(scale)), pixels_(std::move(rgba)) {}

std::shared_ptr<Image> Image::fromData(std::string_view bytes, double scale) {
    return fromData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), scale);
}

std::shared_ptr<Image> Image::fromData(const uint8_t* bytes, size_t length, double scale) {
    // The decoder takes the length as an int, so longer input is refused before the cast.
    if (!bytes || length == 0 || length > static_cast<size_t>(std::numeric_limits<int>::max()))
        return nullptr;
    const int size = static_cast<int>(length);
    int width = 0, height = 0, channels = 0;
    // Read the declared size first, so a forged header cannot make us allocate gigabytes.
    if (!stbi_info_from_memory(bytes, size, &width, &height, &channels)) return nullptr;
    if (!sidesAcceptable(width, height)) return nullptr;
    // The last argument asks for four channels whatever the source has, which the width * height *
    // 4 copy below relies on.
    stbi_uc* decoded = stbi_load_from_memory(bytes, size, &width, &height, &channels, 4);
    if (!decoded) return nullptr;
    // Decoding writes the sides again, so the limits are checked on the values the copy uses.
    if (!sidesAcceptable(width, height)) {
        stbi_image_free(decoded);
        return nullptr;
    }
    std::vector<uint8_t> pixels(decoded, decoded + static_cast<size_t>(width) * height * 4);
    stbi_image_free(decoded);
    return std::make_shared<Image>(width, height, std::move(pixels), scale);
}

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path) {
    const auto bytes = readWholeFile(path);
    if (!bytes) return nullptr;
    return fromData(*bytes, scaleFromFileName(path));
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return nullptr;
    const std::filesystem::path root = Bundle::hostApp().resourcePath();
    const std::filesystem::path given(name);
    // Joining an absolute path to the root would replace the root instead of extending it.
    if (given.is_absolute()) return nullptr;
    std::vector<std::filesystem::path> candidates;
    if (given.has_extension()) {
        candidates.push_back(root / given);
    } else {
        // Order matters: the first candidate that decodes wins, so the double-scale file is
        // preferred. One that is absent or does not decode just leads to the next.
        candidates.push_back(root / (name + "@2x.png"));
        candidates.push_back(root / (name + ".png"));
        candidates.push_back(root / given);
    }
    for (const auto& candidate : candidates) {
        if (auto image = fromFile(candidate)) return image;
    }
    return nullptr;
}

std::shared_ptr<Image> Image::fromPixels(int pixelWidth, int pixelHeight, std::vector<uint8_t> rgba,
                                         double scale) {
    if (!sidesAcceptable(pixelWidth, pixelHeight)) return nullptr;
    // Four bytes per pixel, exactly: 2 by 3 pixels need 24 bytes.
    if (rgba.size() != static_cast<size_t>(pixelWidth) * pixelHeight * 4) return nullptr;
    return std::make_shared<Image>(pixelWidth, pixelHeight, std::move(rgba), scale);
}

std::shared_ptr<Image> Image::withScale(double scale) const {
    return std::make_shared<Image>(width_, height_, pixels_, scale);
}

std::shared_ptr<Image> Image::cropped(const Rect& pixelRect) const {
    const Rect bitmap(0, 0, width_, height_);
    const Rect wanted = pixelRect.standardized();
    // Rounds to whole pixels, then clips: in a bitmap 10 wide, x 8 with width 5 keeps columns 8
    // and 9.
    const Rect kept = bitmap.intersection(
        Rect(std::floor(wanted.x()), std::floor(wanted.y()), std::ceil(wanted.width()),
             std::ceil(wanted.height())));
    if (kept.isEmpty()) return nullptr;
    const int left = static_cast<int>(kept.x());
    const int top = static_cast<int>(kept.y());
    const int width = static_cast<int>(kept.width());
    const int height = static_cast<int>(kept.height());
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        // Rows are cut from a wider bitmap, so each start is computed from the full width: top 1,
        // left 2 in a width of 10 starts at byte (10 + 2) * 4 = 48.
        const size_t from = (static_cast<size_t>(top + row) * width_ + left) * 4;
        std::memcpy(&pixels[static_cast<size_t>(row) * width * 4], &pixels_[from],
                    static_cast<size_t>(width) * 4);
    }
    return std::make_shared<Image>(width, height, std::move(pixels), scale_);
}

Size Image::size() const { return {width_ / scale_, height_ / scale_}; }

}  // namespace brontalzel::platform
