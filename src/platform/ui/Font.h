#pragma once

#include <string>

namespace brontalzel::platform {

// A font by name and size in points; nothing is rendered, sizes are estimated from it.
struct Font {
    std::string name = "System";
    double pointSize = 17;

    static Font systemFontOfSize(double size) { return {"System", size}; }
    static Font boldSystemFontOfSize(double size) { return {"System-Bold", size}; }
    static Font fontWithName(const std::string& name, double size) { return {name, size}; }
    // Estimated width of a one-line text, in points.
    double widthOfText(const std::string& text) const;
    double lineHeight() const { return pointSize * 1.2; }

    bool operator==(const Font&) const = default;
};

}  // namespace brontalzel::platform
