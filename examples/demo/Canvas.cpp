/*
 * Paints in software into one row-major array of RGBA bytes, four to a pixel, and turns the result
 * into a PNG. Rectangles and scaled bitmaps are broken down into single pixels that go through
 * blend, which clips and mixes by alpha; strokes and text become rectangles first. The array is
 * mixed in place, so the order of the calls decides what lies on top. Encoding reads it as it
 * stands at that moment.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <stb_easy_font.h>
#include <stb_image_write.h>

namespace demo {
namespace {

// The clamp works on doubles, before the cast, because casting a double beyond int's range is
// undefined. Rounding down makes neighbours meet: a shared edge at 10.5 becomes 10 for both
// rectangles, with no gap or overlap.
int clampTo(double value, int low, int high) {
    return static_cast<int>(std::clamp(std::floor(value), static_cast<double>(low), static_cast<double>(high)));
}

// stb_image_write hands over its output through this callback. The context is encodePng's string,
// and appending lets the data come in several pieces.
void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

// Sizes below 1 become 1, so the array is never empty. The members are declared width_, height_,
// pixels_, so both sizes are set before the array's length is worked out from them.
Canvas::Canvas(int width, int height, Rgba fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(static_cast<size_t>(width_) * height_ * 4) {
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = fill.r;
        pixels_[i + 1] = fill.g;
        pixels_[i + 2] = fill.b;
        pixels_[i + 3] = fill.a;
    }
}

void Canvas::blend(int x, int y, Rgba colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || colour.a == 0) return;
    uint8_t* pixel = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    const unsigned alpha = colour.a;
    // A weighted mean of the new and the old value. White at alpha 28 over a red of 20 gives (255
    // * 28 + 20 * 227) / 255 = 45.
    pixel[0] = static_cast<uint8_t>((colour.r * alpha + pixel[0] * (255 - alpha)) / 255);
    pixel[1] = static_cast<uint8_t>((colour.g * alpha + pixel[1] * (255 - alpha)) / 255);
    pixel[2] = static_cast<uint8_t>((colour.b * alpha + pixel[2] * (255 - alpha)) / 255);
    // Coverage adds up instead of averaging: alpha 128 over 128 gives 128 + 63 = 191, and an
    // opaque pixel stays at 255.
    pixel[3] = static_cast<uint8_t>(std::min(255u, alpha + pixel[3] * (255 - alpha) / 255));
}

void Canvas::fillRect(double x, double y, double width, double height, Rgba colour) {
    // Both edges are rounded, not the width, and the right one is exclusive: x 0.5 with width 1
    // paints column 0 only. A negative width leaves the loop nothing to do.
    const int left = clampTo(x, 0, width_), right = clampTo(x + width, 0, width_);
    const int top = clampTo(y, 0, height_), bottom = clampTo(y + height, 0, height_);
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) blend(column, row, colour);
    }
}

void Canvas::strokeRect(double x, double y, double width, double height, Rgba colour, int thickness) {
    fillRect(x, y, width, thickness, colour);
    fillRect(x, y + height - thickness, width, thickness, colour);
    // The sides run between the top and bottom bars, so a translucent colour isn't blended twice
    // at the corners. For height 50 and thickness 2 they cover rows 2 to 47.
    fillRect(x, y + thickness, thickness, height - 2 * thickness, colour);
    fillRect(x + width - thickness, y + thickness, thickness, height - 2 * thickness, colour);
}

void Canvas::drawBitmap(const std::vector<uint8_t>& rgba, int bitmapWidth, int bitmapHeight, double x, double y,
                        double width, double height) {
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || width <= 0 || height <= 0) return;
    // A buffer shorter than its stated size is not drawn at all, since the source index below
    // relies on that size.
    if (rgba.size() < static_cast<size_t>(bitmapWidth) * bitmapHeight * 4) return;
    const int left = clampTo(x, 0, width_), right = clampTo(x + width, 0, width_);
    const int top = clampTo(y, 0, height_), bottom = clampTo(y + height, 0, height_);
    for (int row = top; row < bottom; ++row) {
        // Maps the target row back to a bitmap row. Two rows drawn 4 pixels high from y 0 give 0,
        // 0, 1, 1, and the cap holds the result at the last row.
        const int sourceRow = std::min(bitmapHeight - 1, static_cast<int>((row - y) * bitmapHeight / height));
        for (int column = left; column < right; ++column) {
            const int sourceColumn = std::min(bitmapWidth - 1, static_cast<int>((column - x) * bitmapWidth / width));
            const uint8_t* source = &rgba[(static_cast<size_t>(sourceRow) * bitmapWidth + sourceColumn) * 4];
            blend(column, row, Rgba{source[0], source[1], source[2], source[3]});
        }
    }
}

void Canvas::drawText(const std::string& text, double x, double y, double size, Rgba colour) {
    // The font's functions take a mutable, zero-terminated char pointer, hence the copy.
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    // About 270 bytes a character, as the font's notes say.
    std::vector<char> quads(line.size() * 300 + 1024);
    const int count =
        stb_easy_font_print(0, 0, line.data(), nullptr, quads.data(), static_cast<int>(quads.size()));
    constexpr size_t kVertexSize = 16;  // x, y, z as floats, then a colour
    for (int quad = 0; quad < count; ++quad) {
        // A quad is four vertices of 16 bytes, and its first and third are opposite corners. Quad
        // 2 starts at byte 128, its third vertex at 160. The vertex colours are not read.
        const float* first = reinterpret_cast<const float*>(&quads[quad * 4 * kVertexSize]);
        const float* third = reinterpret_cast<const float*>(&quads[(quad * 4 + 2) * kVertexSize]);
        fillRect(x + first[0] * size, y + first[1] * size, (third[0] - first[0]) * size, (third[1] - first[1]) * size,
                 colour);
    }
}

double Canvas::textWidth(const std::string& text, double size) {
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    return stb_easy_font_width(line.data()) * size;
}

std::string Canvas::encodePng() const {
    std::string bytes;
    stbi_write_png_to_func(appendBytes, &bytes, width_, height_, 4, pixels_.data(), width_ * 4);
    return bytes;
}

bool Canvas::writePng(const std::filesystem::path& path) const {
    const std::string bytes = encodePng();
    // An empty string means that encoding failed, and then an existing file is left untouched.
    if (bytes.empty()) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace demo
