/*
 * Saves cookies as JSON text with one entry a line and reads them back, even from a damaged file.
 * Writing sends the encoded entries to a temporary file that then replaces the real one. Reading
 * parses the whole text when it can and otherwise scans it for entries that still stand; both ways
 * pass each entry through the same conversion, checks and store bounds. No lock is taken here, and
 * writes to one path share one temporary name, so callers must keep them from overlapping.
 */
#include "platform/net/CookieFile.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Json.h"
#include "platform/net/CookieLimits.h"
#include "platform/net/SetCookieParser.h"

namespace brontalzel::platform {

namespace {

constexpr std::string_view kFileHead = "{\"version\":1,\"cookies\":[\n";
constexpr std::string_view kFileTail = "\n]}\n";
// The frame takes 29 bytes of the 64 reserved. A head or tail that outgrew them could push a full
// file past the size that read() parses whole.
static_assert(kFileHead.size() + kFileTail.size() <= kCookieFileFrameBytes);

nlohmann::json cookieJson(const Cookie& cookie) {
    nlohmann::json object = {{"name", cookie.name},         {"value", cookie.value},
                             {"domain", cookie.domain},     {"path", cookie.path},
                             {"hostOnly", cookie.hostOnly}, {"secure", cookie.secure},
                             {"httpOnly", cookie.httpOnly}, {"created", cookie.creationTime}};
    if (cookie.expiresDate) object["expires"] = *cookie.expiresDate;
    return object;
}

// A member of the wrong type counts as missing. The type is tested first because get() can throw
// on a mismatch, and one bad entry must not end the whole read.
template <typename T>
std::optional<T> member(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!found->is_string()) return std::nullopt;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) return std::nullopt;
    } else {
        if (!found->is_number()) return std::nullopt;
    }
    return found->template get<T>();
}

// What the store would have accepted from a server: the file may have been
// damaged or written by someone else.
bool acceptable(const Cookie& cookie) {
    return !cookie.name.empty() && cookie.name.size() + cookie.value.size() <= kMaxCookieNameValueBytes &&
           !cookie.domain.empty() && !cookie.path.empty() && cookie.path.front() == '/' &&
           cookie.path.size() <= kMaxCookieAttributeValueBytes && isCookieText(cookie.name) &&
           isCookieText(cookie.value) && isCookieText(cookie.domain) && isCookieText(cookie.path);
}

std::optional<Cookie> cookieFromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto name = member<std::string>(object, "name");
    auto value = member<std::string>(object, "value");
    auto domain = member<std::string>(object, "domain");
    auto path = member<std::string>(object, "path");
    auto expires = member<double>(object, "expires");
    if (!name || !value || !domain || !path || !expires) return std::nullopt;
    Cookie cookie;
    cookie.name = *name;
    cookie.value = *value;
    cookie.domain = *domain;
    cookie.path = *path;
    cookie.expiresDate = *expires;
    // These members may be missing. The cookie is then held to its exact host, and a creation time
    // of 0 places it among the oldest, which are dropped first when the store is over its bounds.
    cookie.hostOnly = member<bool>(object, "hostOnly").value_or(true);
    cookie.secure = member<bool>(object, "secure").value_or(false);
    cookie.httpOnly = member<bool>(object, "httpOnly").value_or(false);
    cookie.creationTime = member<double>(object, "created").value_or(0);
    if (!acceptable(cookie)) return std::nullopt;
    return cookie;
}

// The cookies read, up to what the store can hold in all, in file order.
class Collected {
public:
    // False once the store's bounds are reached.
    bool add(const nlohmann::json& entry) {
        auto cookie = cookieFromJson(entry);
        // A refused entry still answers true: it is skipped and the caller goes on to the next
        // one.
        if (!cookie) return true;
        // Measured on a fresh encoding, not on the text in the file, so the size agrees with what
        // the store counts.
        size_t size = CookieFile::encode(*cookie).size();
        if (cookies.size() >= kMaxCookies || bytes + size > kMaxCookieBytes) return false;
        bytes += size;
        cookies.push_back(std::move(*cookie));
        return true;
    }

    std::vector<Cookie> cookies;

private:
    size_t bytes = 0;
};

std::vector<Cookie> fromList(const nlohmann::json& list) {
    Collected collected;
    for (const auto& entry : list) {
        if (!collected.add(entry)) break;
    }
    return std::move(collected.cookies);
}

// Every complete object of the entries' list, found with a scan that knows
// JSON strings: what a damaged or cut-short file still holds, whatever its
// layout.
std::vector<Cookie> salvage(std::string_view text) {
    Collected collected;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    size_t entryStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            // A string never holds a raw line break, and entries are written
            // one a line: whatever a damaged line left open ends with it.
            inString = false;
            escaped = false;
            // Depth 1 is inside the root object, 2 inside the list and 3 inside an entry. An entry
            // cut off in mid-line leaves 3 or more, and falling back to 2 lets the brace on the
            // next line start a new entry.
            depth = std::min(depth, 2);
            continue;
        }
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (c == '{' && depth == 2) entryStart = i;
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth < 0) break;
            if (c == '}' && depth == 2) {
                auto entry = parseJson(text.substr(entryStart, i + 1 - entryStart));
                if (entry && !collected.add(*entry)) break;
            }
        }
    }
    return std::move(collected.cookies);
}

std::optional<std::string> readPrefix(const std::filesystem::path& path, size_t limit) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string text(limit, '\0');
    stream.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<size_t>(stream.gcount()));
    return text;
}

bool writeAll(int descriptor, std::string_view text) {
    size_t written = 0;
    while (written < text.size()) {
        // write() may take fewer bytes than offered, so the rest is offered again.
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace

std::string CookieFile::encode(const Cookie& cookie) {
    // Indent -1 keeps the entry on one line, which salvage() relies on; line breaks inside values
    // come out escaped. The replace handler puts a replacement character for invalid UTF-8, where
    // dump() would otherwise throw.
    return cookieJson(cookie).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<Cookie> CookieFile::read() const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path_, error)) return {};
    auto size = std::filesystem::file_size(path_, error);
    if (error) return {};
    // Never more than the file holds: a small file costs a small buffer.
    auto text = readPrefix(path_, std::min<std::uintmax_t>(size, kMaxCookieFileBytes));
    if (!text) return {};
    // A file over the limit was read in part, so it goes straight to salvage(). A readable object
    // without a "cookies" list counts as empty and is not scanned.
    if (size <= kMaxCookieFileBytes) {
        auto json = parseJson(*text);
        if (json && json->is_object()) {
            auto list = json->find("cookies");
            if (list != json->end() && list->is_array()) return fromList(*list);
            return {};
        }
    }
    return salvage(*text);
}

bool CookieFile::write(const std::vector<Cookie>& cookies) const {
    std::vector<std::string> encoded;
    for (const auto& cookie : cookies) {
        if (cookie.expiresDate) encoded.push_back(encode(cookie));
    }
    // The views point into `encoded`, which is complete by now and outlives the call. Adding to it
    // after taking views could move the strings they point to.
    return writeEntries(std::vector<std::string_view>(encoded.begin(), encoded.end()));
}

bool CookieFile::writeEntries(const std::vector<std::string_view>& entries) const {
    if (!createPrivateFolder(path_.parent_path())) return false;
    std::filesystem::path temporary = path_;
    temporary += ".tmp";
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) return false;
    std::string text(kFileHead);
    // The mode given to open() applies when the file is created; a temporary file left from before
    // would keep its old mode without this.
    bool ok = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0;
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        text.append(entries[i]);
        if (i + 1 < entries.size()) text.append(",\n");
        // Written in pieces, so a full store never needs a second copy of itself.
        if (text.size() >= 64 * 1024) {
            ok = writeAll(descriptor, text);
            text.clear();
        }
    }
    text.append(kFileTail);
    ok = ok && writeAll(descriptor, text);
    // close() stands first so that the descriptor is released even after a failed write.
    ok = ::close(descriptor) == 0 && ok;
    // The temporary file is in the same folder, so rename() swaps it in as one step: a reader
    // finds the old file or the new one, and a failed write leaves the old one in place.
    if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace brontalzel::platform
