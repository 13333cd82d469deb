#pragma once

#include "platform/net/Cookie.h"

#include <filesystem>
#include <vector>

namespace brontalzel::platform {

// The file that keeps cookies with an expiry across runs: JSON, written
// whole to a temporary file (mode 0600) and renamed over the old one.
class CookieFile {
public:
    explicit CookieFile(std::filesystem::path path) : path_(std::move(path)) {}

    // The cookies the file holds; none for a missing or unreadable file, and
    // entries that do not read as cookies are skipped.
    std::vector<Cookie> read() const;
    bool write(const std::vector<Cookie>& cookies) const;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace brontalzel::platform
