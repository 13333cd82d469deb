#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brontalzel::platform {

// An absolute URL, parsed strictly (RFC 3986). A text with a space or any
// other character that cannot stand in a URL forms no URL.
class Url {
public:
    // An absolute URL (with a scheme); none for anything else, relative
    // references included.
    static std::optional<Url> parse(std::string_view text);
    // A URL or a relative reference ("page.html", "/a?b", "//host/x").
    static std::optional<Url> parseReference(std::string_view text);
    // "file://" URL for a local path (made absolute; characters escaped).
    static Url fileUrl(const std::string& path);

    const std::string& absoluteString() const { return text_; }
    std::string scheme() const;  // lower-case; empty for a relative reference
    std::optional<std::string> host() const;
    std::optional<int> port() const;
    std::string path() const;                    // as written, possibly empty
    std::optional<std::string> query() const;     // as written, without "?"
    std::optional<std::string> fragment() const;  // as written, without "#"
    bool isFileUrl() const;
    // The file-system path of a file URL (escapes decoded); none otherwise.
    std::optional<std::string> filePath() const;
    bool isAbsolute() const { return scheme_.end > scheme_.begin; }

    // The reference resolved against this URL; none when it forms no URL.
    std::optional<Url> resolve(std::string_view relative) const;

    bool operator==(const Url& other) const { return text_ == other.text_; }

private:
    Url() = default;
    static std::optional<Url> parseText(std::string_view text, bool requireScheme);

    // A piece of the text; a piece that is not there at all starts at kAbsent.
    // Ad records and trackers hold many URLs: one text and its pieces' places
    // keep each small.
    struct Piece {
        static constexpr uint32_t kAbsent = UINT32_MAX;
        uint32_t begin = kAbsent;
        uint32_t end = kAbsent;
        bool present() const { return begin != kAbsent; }
    };
    std::string pieceText(Piece piece) const;
    std::optional<std::string> optionalPieceText(Piece piece) const;

    std::string text_;
    Piece scheme_{0, 0};  // as written; scheme() lowers it
    Piece host_;
    Piece path_{0, 0};
    Piece query_;
    Piece fragment_;
    std::optional<int> port_;
};

}  // namespace brontalzel::platform
