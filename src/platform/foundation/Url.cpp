#include "platform/foundation/Url.h"

namespace brontalzel::platform {

std::optional<Url> Url::parse(std::string_view text) { return parseText(text, true); }

std::optional<Url> Url::parseReference(std::string_view text) { return parseText(text, false); }

std::optional<Url> Url::parseText(std::string_view, bool) { return std::nullopt; }

Url Url::fileUrl(const std::string& path) {
    Url url;
    url.text_ = "file://" + path;
    url.scheme_ = "file";
    url.host_ = "";
    url.path_ = path;
    return url;
}

std::string Url::scheme() const { return scheme_; }
std::optional<std::string> Url::host() const { return host_; }
std::optional<int> Url::port() const { return port_; }
std::string Url::path() const { return path_; }
std::optional<std::string> Url::query() const { return query_; }
std::optional<std::string> Url::fragment() const { return fragment_; }
bool Url::isFileUrl() const { return scheme_ == "file"; }

std::optional<Url> Url::resolve(std::string_view) const { return std::nullopt; }

}  // namespace brontalzel::platform
