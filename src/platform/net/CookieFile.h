#pragma once

#include "platform/net/Cookie.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brontalzel::platform {

// The file that keeps cookies with an expiry across runs: JSON, one entry a
// line, written whole to a temporary file (mode 0600) and renamed over the
// old one.
class CookieFile {
public:
    explicit CookieFile(std::filesystem::path path) : path_(std::move(path)) {}

    // The cookies the file holds; none for a missing file. A file that cannot
    // be read whole (cut short, damaged, or larger than the store can ever
    // write) still gives every complete entry of its first
    // kMaxCookieFileBytes; entries that do not read as cookies the store
    // would accept are skipped.
    std::vector<Cookie> read() const;
    // Writes the cookies with an expiry, in order.
    bool write(const std::vector<Cookie>& cookies) const;
    // Writes entries made by encode(), in order.
    bool writeEntries(const std::vector<std::string_view>& entries) const;

    // A cookie's entry as the file holds it; its length is the cookie's size
    // in the store's bounds.
    static std::string encode(const Cookie& cookie);

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace brontalzel::platform
