#pragma once

#include <optional>
#include <string>
#include <vector>

namespace demo {

// What the command line asks for.
struct DemoOptions {
    bool list = false;
    bool json = false;
    bool debug = false;
    bool help = false;
    std::vector<std::string> scenarios;  // empty: every one
    std::optional<std::string> snapshotFolder;
    int port = 0;  // the embedded server's; 0: a free one

    // A real ad server instead of the embedded one.
    std::optional<std::string> domain;
    std::string page;
    std::string position;
    std::optional<std::string> keywords;
    std::string slot = "banner";  // banner, interstitial or preroll

    bool usesRealServer() const { return domain.has_value(); }
};

// None, with `problem` saying why, for a command line that asks for
// something the demo cannot do.
std::optional<DemoOptions> parseOptions(const std::vector<std::string>& arguments, std::string& problem);
std::string usage();

}  // namespace demo
