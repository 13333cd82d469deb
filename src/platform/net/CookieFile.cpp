#include "platform/net/CookieFile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Json.h"

namespace brontalzel::platform {

namespace {

constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

nlohmann::json cookieJson(const Cookie& cookie) {
    return {{"name", cookie.name},         {"value", cookie.value},       {"domain", cookie.domain},
            {"path", cookie.path},         {"expires", *cookie.expiresDate}, {"hostOnly", cookie.hostOnly},
            {"secure", cookie.secure},     {"httpOnly", cookie.httpOnly}, {"created", cookie.creationTime}};
}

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

std::optional<Cookie> cookieFromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto name = member<std::string>(object, "name");
    auto value = member<std::string>(object, "value");
    auto domain = member<std::string>(object, "domain");
    auto path = member<std::string>(object, "path");
    auto expires = member<double>(object, "expires");
    if (!name || name->empty() || !value || !domain || domain->empty() || !path || !expires) return std::nullopt;
    Cookie cookie;
    cookie.name = *name;
    cookie.value = *value;
    cookie.domain = *domain;
    cookie.path = *path;
    cookie.expiresDate = *expires;
    cookie.hostOnly = member<bool>(object, "hostOnly").value_or(true);
    cookie.secure = member<bool>(object, "secure").value_or(false);
    cookie.httpOnly = member<bool>(object, "httpOnly").value_or(false);
    cookie.creationTime = member<double>(object, "created").value_or(0);
    return cookie;
}

bool writeAll(int descriptor, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace

std::vector<Cookie> CookieFile::read() const {
    std::vector<Cookie> cookies;
    std::error_code error;
    auto size = std::filesystem::file_size(path_, error);
    if (error || size > kMaxFileBytes) return cookies;
    std::ifstream stream(path_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    auto json = parseJson(text);
    if (!json || !json->is_object()) return cookies;
    auto list = json->find("cookies");
    if (list == json->end() || !list->is_array()) return cookies;
    for (const auto& entry : *list) {
        if (auto cookie = cookieFromJson(entry)) cookies.push_back(std::move(*cookie));
    }
    return cookies;
}

bool CookieFile::write(const std::vector<Cookie>& cookies) const {
    if (!createPrivateFolder(path_.parent_path())) return false;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& cookie : cookies) {
        if (cookie.expiresDate) list.push_back(cookieJson(cookie));
    }
    nlohmann::json document = {{"version", 1}, {"cookies", std::move(list)}};
    std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    std::filesystem::path temporary = path_;
    temporary += ".tmp";
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) return false;
    bool ok = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && writeAll(descriptor, text);
    ok = ::close(descriptor) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace brontalzel::platform
