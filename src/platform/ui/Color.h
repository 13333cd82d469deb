#pragma once

#include <memory>

namespace brontalzel::platform {

class Image;

// A colour in RGBA (components 0..1), or a pattern made from an image.
// Two pattern colours are equal only when they use the same image object.
class Color {
public:
    Color() = default;  // clear
    static Color rgba(double red, double green, double blue, double alpha = 1.0);
    static Color white(double white, double alpha = 1.0);
    static Color patternImage(std::shared_ptr<Image> image);

    static Color clearColor() { return rgba(0, 0, 0, 0); }
    static Color blackColor() { return white(0); }
    static Color whiteColor() { return white(1); }
    static Color grayColor() { return white(0.5); }
    static Color darkGrayColor() { return white(1.0 / 3.0); }
    static Color lightGrayColor() { return white(2.0 / 3.0); }
    static Color redColor() { return rgba(1, 0, 0); }
    static Color blueColor() { return rgba(0, 0, 1); }

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }
    const std::shared_ptr<Image>& pattern() const { return pattern_; }
    bool isPattern() const { return pattern_ != nullptr; }

    Color withAlpha(double alpha) const;
    bool operator==(const Color& other) const;

private:
    double red_ = 0, green_ = 0, blue_ = 0, alpha_ = 0;
    std::shared_ptr<Image> pattern_;
};

}  // namespace brontalzel::platform
