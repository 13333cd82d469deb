// Feeds arbitrary Set-Cookie lines to a cookie store, writes its file and
// reads it back in a second store, as a restart does: what was kept must come
// back unchanged. The same bytes are also read as a cookie file left on disk.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/foundation/Url.h"
#include "platform/net/CookieFile.h"
#include "platform/net/CookieStorage.h"

namespace {

using namespace brontalzel::platform;

constexpr double kNow = 1.7e9;

const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        auto folder = base / ("bz-cookie-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder;
    }();
    return folder;
}

// The answer's address: the first line when it is one, else a deep host.
Url answerUrl(std::vector<std::string>& lines) {
    if (!lines.empty()) {
        if (auto url = Url::parse(lines.front()); url && url->host()) {
            lines.erase(lines.begin());
            return *url;
        }
    }
    return *Url::parse("https://a.b.ads.example.co.uk/path/page");
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Two stores kept for the whole run (their writer threads too): pointing a
// store at a folder forgets what it holds and loads the folder's file at
// next use, as a restart does.
CookieStorage& storeOf(int which) {
    static CookieStorage stores[2];
    static bool clocked = [] {
        for (auto& store : stores) store.setClock([] { return kNow; });
        return true;
    }();
    (void)clocked;
    return stores[which];
}

void storeAndReadBack(std::string_view text) {
    std::vector<std::string> lines = splitLines(text);
    Url url = answerUrl(lines);
    std::filesystem::remove(scratchFolder() / CookieStorage::kFileName);
    CookieStorage& store = storeOf(0);
    store.setPersistenceFolder(scratchFolder());
    store.setCookiesFromHeaders(lines, url);
    (void)CookieStorage::headerFor(store.cookiesForURL(url));
    std::vector<Cookie> kept;
    for (const auto& cookie : store.allCookies()) {
        if (!cookie.isSessionOnly()) kept.push_back(cookie);
    }
    store.flush();
    CookieStorage& restarted = storeOf(1);
    restarted.setPersistenceFolder(scratchFolder());
    if (restarted.allCookies() != kept) __builtin_trap();
}

void readLeftFile(std::string_view text) {
    const auto file = scratchFolder() / "left.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    (void)CookieFile(file).read();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        readLeftFile(text);
    } else {
        storeAndReadBack(text);
    }
    return 0;
}
