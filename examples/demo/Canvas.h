#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demo {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// An RGBA bitmap to paint on: the demo's own banner image and the snapshots
// of the headless screen. Coordinates are pixels; everything is clipped.
class Canvas {
public:
    Canvas(int width, int height, Rgba fill);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Paints over what is there, by the colour's alpha.
    void fillRect(double x, double y, double width, double height, Rgba colour);
    void strokeRect(double x, double y, double width, double height, Rgba colour, int thickness = 1);
    // An RGBA bitmap scaled (nearest pixel) into the rectangle, by its alpha.
    void drawBitmap(const std::vector<uint8_t>& rgba, int bitmapWidth, int bitmapHeight, double x, double y,
                    double width, double height);
    // A line of ASCII text, `size` pixels per font unit, from its top left.
    void drawText(const std::string& text, double x, double y, double size, Rgba colour);
    // The width and height the text takes at that size.
    static double textWidth(const std::string& text, double size);
    static double textHeight(double size) { return 7 * size; }

    std::string encodePng() const;
    // False when the file could not be written.
    bool writePng(const std::filesystem::path& path) const;

private:
    void blend(int x, int y, Rgba colour);

    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

}  // namespace demo
