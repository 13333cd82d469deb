#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "BrontalZelSDK.h"
#include "Canvas.h"

namespace demo {

// A picture of the headless screen: every visible view of every window,
// back to front, its frame drawn by kind with the images it holds (the
// banner, the close button, the browser's toolbar) and the texts of its
// labels, so a person can see where the ad sits and what covers the screen.
// `names` labels views the host knows (its video, its banner slot).
// The picture has the screen's size in pixels (points times scale).
class ScreenSnapshot {
public:
    using Names = std::map<const brontalzel::platform::View*, std::string>;

    static Canvas render(const Names& names);
    // Writes the picture; false when the file could not be written.
    static bool write(const std::filesystem::path& path, const Names& names);
};

}  // namespace demo
