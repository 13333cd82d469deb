/*
 * Looks a key up in the host app's strings tables and parses those tables. localizedString turns
 * the environment's languages into an ordered list of candidate files, readTable loads each one in
 * turn, and StringsReader parses the text in a single forward pass. Nothing is cached, so each
 * lookup reads the environment and the files again. A file that is absent, too large or malformed
 * is passed over in favour of the next candidate.
 */
#include "platform/ui/LocalizedString.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"

namespace brontalzel::platform {

namespace {

// 4,194,304 bytes; a file of exactly this size is still read.
constexpr uintmax_t kMaxTableBytes = 4u * 1024u * 1024u;

// A cursor over text it does not own: the viewed characters must outlive the reader. The strings
// it returns are copies.
class StringsReader {
public:
    explicit StringsReader(std::string_view text) : text_(text) {}

    // Each round takes one entry and the blanks after it, so trailing comments do not look like
    // the start of another key. One malformed entry rejects the whole table. Empty text gives an
    // empty table, not none.
    std::optional<std::map<std::string, std::string>> read() {
        std::map<std::string, std::string> table;
        skipBlanks();
        while (pos_ < text_.size()) {
            auto key = quoted();
            if (!key) return std::nullopt;
            skipBlanks();
            std::string value = *key;  // "key"; alone maps to itself
            if (peek() == '=') {
                ++pos_;
                skipBlanks();
                auto v = quoted();
                if (!v) return std::nullopt;
                value = *v;
                skipBlanks();
            }
            if (peek() != ';') return std::nullopt;
            ++pos_;
            // A repeated key keeps its last value.
            table[*key] = value;
            skipBlanks();
        }
        return table;
    }

private:
    // The end of the text reads as '\0', which matches none of the characters tested for, so a
    // cut-off entry fails without a separate end check.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void skipBlanks() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                const auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                const auto end = text_.find("*/", pos_ + 2);
                pos_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // Starts on the opening quote and leaves the cursor just past the closing one. Other bytes are
    // copied unchanged, which carries UTF-8 through. No closing quote, or a backslash as the last
    // character, gives none.
    std::optional<std::string> quoted() {
        if (peek() != '"') return std::nullopt;
        ++pos_;
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= text_.size()) return std::nullopt;
            const char e = text_[pos_++];
            switch (e) {
                case 'n': out.push_back('\n'); break;
                case 't': out.push_back('\t'); break;
                case 'r': out.push_back('\r'); break;
                default: out.push_back(e); break;  // \" \\ \' and anything else stand for themselves
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Most wanted first, repeats allowed. LANGUAGE "de_DE:fr" with LANG "en_US.UTF-8" gives de_DE, de,
// fr, en_US, en, Base, en.
std::vector<std::string> preferredLanguages() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE"); list && *list)
        for (const auto& language : split(list, ":"))
            if (!language.empty()) languages.push_back(language);
    if (const char* lang = std::getenv("LANG"); lang && *lang) {
        std::string code = lang;
        // The encoding is cut off before the comparison, so "C.UTF-8" is skipped just like "C".
        code = code.substr(0, code.find('.'));
        if (code != "C" && code != "POSIX" && !code.empty()) languages.push_back(code);
    }
    // "de_DE" also tries "de".
    std::vector<std::string> withBase;
    for (const auto& language : languages) {
        withBase.push_back(language);
        if (const auto cut = language.find('_'); cut != std::string::npos) withBase.push_back(language.substr(0, cut));
    }
    withBase.push_back("Base");
    withBase.push_back("en");
    return withBase;
}

std::optional<std::map<std::string, std::string>> readTable(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    // The size is checked before the file is loaded into memory.
    if (std::filesystem::file_size(path, ec) > kMaxTableBytes || ec) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string_view body(text);
    // A byte order mark would otherwise stand where the first quote is expected and fail the whole
    // table.
    if (startsWith(body, "\xEF\xBB\xBF")) body.remove_prefix(3);
    return parseStringsTable(body);
}

// Table and language names become parts of a path; a separator or ".." in one could lead out of
// the resource folder.
bool isPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace

std::optional<std::map<std::string, std::string>> parseStringsTable(std::string_view text) {
    return StringsReader(text).read();
}

std::string localizedString(const std::string& key, const std::string& defaultValue, const std::string& table) {
    const std::string fallback = defaultValue.empty() ? key : defaultValue;
    const std::string tableName = table.empty() ? "Localizable" : table;
    if (!isPlainName(tableName)) return fallback;
    const std::filesystem::path root = Bundle::hostApp().resourcePath();
    std::vector<std::filesystem::path> places;
    for (const auto& language : preferredLanguages())
        if (isPlainName(language)) places.push_back(root / (language + ".lproj") / (tableName + ".strings"));
    places.push_back(root / (tableName + ".strings"));
    for (const auto& place : places) {
        const auto strings = readTable(place);
        if (!strings) continue;
        if (auto it = strings->find(key); it != strings->end()) return it->second;
        return fallback;  // the first table found is the one that answers
    }
    return fallback;
}

}  // namespace brontalzel::platform
