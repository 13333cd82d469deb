#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace brontalzel::platform {

// A decoded bitmap (8-bit RGBA) with a scale: its size in points is the pixel size
// divided by the scale. Images are shared and compared by identity.
class Image : public std::enable_shared_from_this<Image> {
public:
    // Largest side accepted, in pixels; bigger declared sizes are refused before decoding.
    static constexpr int kMaxSide = 16384;
    // Largest pixel count accepted (128 MiB of RGBA): a small file may declare a
    // bitmap that would take gigabytes to decode.
    static constexpr int64_t kMaxPixels = 32 * 1024 * 1024;

    // PNG, JPEG or GIF bytes; none when the bytes are not an image or are too big.
    static std::shared_ptr<Image> fromData(std::string_view bytes, double scale = 1.0);
    static std::shared_ptr<Image> fromData(const uint8_t* bytes, size_t length, double scale = 1.0);
    // A file read whole; a name ending in "@2x" (before the extension) gets scale 2.
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path);
    // An image of the host app's resources by name ("name", "name.png", "name@2x.png" are tried);
    // none for an empty name or when nothing is found.
    static std::shared_ptr<Image> named(const std::string& name);
    // A bitmap made in memory (tests, generated images); none when the sizes do not fit.
    static std::shared_ptr<Image> fromPixels(int pixelWidth, int pixelHeight,
                                             std::vector<uint8_t> rgba, double scale = 1.0);

    // The same pixels under another scale, upright.
    std::shared_ptr<Image> withScale(double scale) const;
    // The part of the bitmap inside a pixel rectangle, clipped to the bitmap; none when
    // nothing of it lies inside. The copy keeps the scale.
    std::shared_ptr<Image> cropped(const Rect& pixelRect) const;

    Size size() const;  // points
    double scale() const { return scale_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    const std::vector<uint8_t>& rgba() const { return pixels_; }

    Image(int width, int height, std::vector<uint8_t> rgba, double scale);

private:
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    std::vector<uint8_t> pixels_;
};

}  // namespace brontalzel::platform
