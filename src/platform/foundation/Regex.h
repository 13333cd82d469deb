#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brontalzel::platform {

// A compiled regular expression (PCRE2, UTF mode). Matching is bounded, so a
// pathological pattern or page ends as "no match" instead of hanging.
class Regex {
public:
    struct Match {
        size_t offset = 0;  // byte offset of the whole match
        size_t length = 0;  // byte length of the whole match
        std::vector<std::optional<std::string>> groups;  // 0 = whole match; none = group not taking part
    };

    // None when the pattern is invalid.
    static std::optional<Regex> compile(std::string_view pattern, bool caseInsensitive = false);

    std::optional<Match> firstMatch(std::string_view text) const;
    std::vector<Match> allMatches(std::string_view text) const;
    bool matches(std::string_view text) const;  // a match anywhere in the text

private:
    struct Compiled;
    explicit Regex(std::shared_ptr<const Compiled> compiled);
    std::optional<Match> matchAt(std::string_view text, size_t start, uint32_t options) const;

    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace brontalzel::platform
