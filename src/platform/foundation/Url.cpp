/*
 * Parses URL text with uriparser and keeps one copy of it plus the begin and end offset of each
 * piece, from which the accessors cut substrings on demand. Both public parse functions go through
 * parseText and differ only in whether a scheme is demanded. fileUrl builds text and offsets
 * itself, while resolve parses both inputs, lets uriparser merge them and sends the written result
 * through parse again. Offsets mean something only for the text they were taken from, so the two
 * must be set together.
 */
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
        // The end is passed explicitly, so the view needs no terminating null. ok_ also tells the
        // destructor whether there are members to free.
        ok_ = uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &errorPosition) ==
              URI_SUCCESS;
    }
    ParsedUri() = default;
    ~ParsedUri() {
        if (ok_) uriFreeUriMembersA(&uri_);
    }
    // A copy would free the same members twice.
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

// The required count leaves out the terminating null, so the buffer gets one more character and is
// cut back afterwards: "a:b" needs 3, is written into 4 and ends as 3.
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

    const auto pieceOf = [&text](const UriTextRangeA& range) {
        if (!range.first) return Piece{};
        return Piece{static_cast<uint32_t>(range.first - text.data()), static_cast<uint32_t>(range.afterLast - text.data())};
    };
    Url url;
    url.text_ = std::string(text);
    if (uri.scheme.first) url.scheme_ = pieceOf(uri.scheme);
    url.host_ = pieceOf(uri.hostText);
    if (url.host_.present() && url.host_.begin == url.host_.end) url.host_ = Piece{};
    if (const Piece port = pieceOf(uri.portText); port.present() && port.end > port.begin) {
        const std::string_view portText = text.substr(port.begin, port.end - port.begin);
        int64_t number = integerValue(portText);
        // A bad port rejects the whole URL. "65536" is too large, and "000080" fails on its length
        // although its value would fit.
        if (portText.size() > 5 || number > 65535) return std::nullopt;
        url.port_ = static_cast<int>(number);
    }
    url.query_ = pieceOf(uri.query);
    url.fragment_ = pieceOf(uri.fragment);

    // The path as written: after "scheme:" and the authority, before '?' or '#'.
    // The text is valid RFC 3986 here, so plain splitting is exact.
    std::string_view rest = text;
    if (uri.scheme.first) rest.remove_prefix(static_cast<size_t>(uri.scheme.afterLast - uri.scheme.first) + 1);
    if (rest.starts_with("//")) {
        size_t authorityEnd = rest.find_first_of("/?#", 2);
        rest.remove_prefix(authorityEnd == std::string_view::npos ? rest.size() : authorityEnd);
    }
    const auto pathBegin = static_cast<uint32_t>(rest.data() - text.data());
    url.path_ = Piece{pathBegin, pathBegin + static_cast<uint32_t>(rest.substr(0, rest.find_first_of("?#")).size())};
    return url;
}

Url Url::fileUrl(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Normalizing works on the text alone: "." and ".." are folded without following symbolic
    // links. If no absolute path can be had, the given path is used.
    std::string text = error ? path : absolute.lexically_normal().string();
    if (text.empty() || text.front() != '/') text.insert(text.begin(), '/');
    if (text.back() != '/' && std::filesystem::is_directory(text, error)) text += '/';
    constexpr std::string_view kScheme = "file://";
    Url url;
    url.text_ = std::string(kScheme) + escapePath(text);
    url.scheme_ = Piece{0, 4};
    url.path_ = Piece{static_cast<uint32_t>(kScheme.size()), static_cast<uint32_t>(url.text_.size())};
    return url;
}

std::string Url::pieceText(Piece piece) const {
    if (!piece.present()) return {};
    return text_.substr(piece.begin, piece.end - piece.begin);
}

// Keeps a piece that is absent apart from one that is present but empty, which pieceText alone
// gives as the same empty string.
std::optional<std::string> Url::optionalPieceText(Piece piece) const {
    if (!piece.present()) return std::nullopt;
    return pieceText(piece);
}

std::string Url::scheme() const { return toLower(pieceText(scheme_)); }
std::optional<std::string> Url::host() const { return optionalPieceText(host_); }
std::optional<int> Url::port() const { return port_; }
std::string Url::path() const { return pieceText(path_); }
std::optional<std::string> Url::query() const { return optionalPieceText(query_); }
std::optional<std::string> Url::fragment() const { return optionalPieceText(fragment_); }
bool Url::isFileUrl() const {
    return equalsIgnoreCase(std::string_view(text_).substr(scheme_.begin, scheme_.end - scheme_.begin), "file");
}

// The strict decoding can still fail on a well-formed URL: "%FF" is a valid escape but not valid
// UTF-8, so the answer is none.
std::optional<std::string> Url::filePath() const {
    if (!isFileUrl()) return std::nullopt;
    return percentDecode(pieceText(path_));
}

std::optional<Url> Url::resolve(std::string_view relative) const {
    if (!isAbsolute()) return std::nullopt;
    ParsedUri base(text_);
    ParsedUri reference(relative);
    if (!base.ok() || !reference.ok()) return std::nullopt;
    ParsedUri resolved;
    // Strict resolving lets a reference with its own scheme stand for itself even when the base
    // has the same one. On failure the result stays unmarked and its destructor frees nothing.
    if (uriAddBaseUriExA(resolved.target(), &reference.get(), &base.get(), URI_RESOLVE_STRICTLY) !=
        URI_SUCCESS) {
        return std::nullopt;
    }
    resolved.markFilled();
    std::optional<std::string> text = uriText(resolved.get());
    if (!text) return std::nullopt;
    // Parsing the merged text again gives fresh offsets and applies the scheme and port checks to
    // the result.
    return parse(*text);
}

}  // namespace brontalzel::platform
