#include "platform/foundation/Url.h"

#include <filesystem>
#include <system_error>

#include <uriparser/Uri.h>

#include "platform/foundation/Text.h"
#include "platform/foundation/UrlEscape.h"

namespace brontalzel::platform {

namespace {

// Owns the parse result of uriparser; the text it points into must outlive it.
class ParsedUri {
public:
    explicit ParsedUri(std::string_view text) {
        const char* errorPosition = nullptr;
        ok_ = uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &errorPosition) ==
              URI_SUCCESS;
    }
    ParsedUri() = default;
    ~ParsedUri() {
        if (ok_) uriFreeUriMembersA(&uri_);
    }
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;

    bool ok() const { return ok_; }
    const UriUriA& get() const { return uri_; }
    // For uriparser to fill; owned only once markFilled() says it succeeded.
    UriUriA* target() { return &uri_; }
    void markFilled() { ok_ = true; }

private:
    UriUriA uri_{};
    bool ok_ = false;
};

std::optional<std::string> rangeText(const UriTextRangeA& range) {
    if (!range.first) return std::nullopt;
    return std::string(range.first, range.afterLast);
}

std::optional<std::string> uriText(const UriUriA& uri) {
    int needed = 0;
    if (uriToStringCharsRequiredA(&uri, &needed) != URI_SUCCESS) return std::nullopt;
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    if (uriToStringA(text.data(), &uri, needed + 1, nullptr) != URI_SUCCESS) return std::nullopt;
    text.resize(static_cast<size_t>(needed));
    return text;
}

// Every byte of a file-system path stands for itself in the URL's path.
std::string escapePath(std::string_view path) { return percentEscapeAllBut(path, "-._~!$&'()*+,;=:@/"); }

}  // namespace

std::optional<Url> Url::parse(std::string_view text) { return parseText(text, true); }

std::optional<Url> Url::parseReference(std::string_view text) { return parseText(text, false); }

std::optional<Url> Url::parseText(std::string_view text, bool requireScheme) {
    ParsedUri parsed(text);
    if (!parsed.ok()) return std::nullopt;
    const UriUriA& uri = parsed.get();
    if (requireScheme && !uri.scheme.first) return std::nullopt;

    Url url;
    url.text_ = std::string(text);
    url.scheme_ = toLower(rangeText(uri.scheme).value_or(""));
    url.host_ = rangeText(uri.hostText);
    if (url.host_ && url.host_->empty()) url.host_.reset();
    if (auto port = rangeText(uri.portText); port && !port->empty()) {
        int64_t number = integerValue(*port);
        if (port->size() > 5 || number > 65535) return std::nullopt;
        url.port_ = static_cast<int>(number);
    }
    url.query_ = rangeText(uri.query);
    url.fragment_ = rangeText(uri.fragment);

    // The path as written: after "scheme:" and the authority, before '?' or '#'.
    // The text is valid RFC 3986 here, so plain splitting is exact.
    std::string_view rest = text;
    if (uri.scheme.first) rest.remove_prefix(static_cast<size_t>(uri.scheme.afterLast - uri.scheme.first) + 1);
    if (rest.starts_with("//")) {
        size_t authorityEnd = rest.find_first_of("/?#", 2);
        rest.remove_prefix(authorityEnd == std::string_view::npos ? rest.size() : authorityEnd);
    }
    url.path_ = std::string(rest.substr(0, rest.find_first_of("?#")));
    return url;
}

Url Url::fileUrl(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    std::string text = error ? path : absolute.lexically_normal().string();
    if (text.empty() || text.front() != '/') text.insert(text.begin(), '/');
    if (text.back() != '/' && std::filesystem::is_directory(text, error)) text += '/';
    Url url;
    url.path_ = escapePath(text);
    url.text_ = "file://" + url.path_;
    url.scheme_ = "file";
    return url;
}

std::string Url::scheme() const { return scheme_; }
std::optional<std::string> Url::host() const { return host_; }
std::optional<int> Url::port() const { return port_; }
std::string Url::path() const { return path_; }
std::optional<std::string> Url::query() const { return query_; }
std::optional<std::string> Url::fragment() const { return fragment_; }
bool Url::isFileUrl() const { return scheme_ == "file"; }

std::optional<std::string> Url::filePath() const {
    if (!isFileUrl()) return std::nullopt;
    return percentDecode(path_);
}

std::optional<Url> Url::resolve(std::string_view relative) const {
    if (!isAbsolute()) return std::nullopt;
    ParsedUri base(text_);
    ParsedUri reference(relative);
    if (!base.ok() || !reference.ok()) return std::nullopt;
    ParsedUri resolved;
    if (uriAddBaseUriExA(resolved.target(), &reference.get(), &base.get(), URI_RESOLVE_STRICTLY) !=
        URI_SUCCESS) {
        return std::nullopt;
    }
    resolved.markFilled();
    std::optional<std::string> text = uriText(resolved.get());
    if (!text) return std::nullopt;
    return parse(*text);
}

}  // namespace brontalzel::platform
