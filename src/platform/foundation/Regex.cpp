/*
 * Compiles a pattern with PCRE2 and runs bounded searches over the bytes of a text. compile()
 * builds the code together with a match context carrying the limits, and copies of a Regex share
 * both read-only. Searches go through matchAt(), which creates its own match data, turns an error
 * into none and copies the groups out as strings. allMatches() calls it in a loop, with extra
 * steps so that an empty match cannot hold the loop in place.
 */
#include "platform/foundation/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace brontalzel::platform {

namespace {

// Bounds for one match attempt, so backtracking on a long page ends as
// "no match" instead of hanging or exhausting memory.
constexpr uint32_t kMatchLimit = 10'000'000;
// PCRE2 counts this limit in units of 1024 bytes, so 64 * 1024 comes to 64 MiB.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The view carries no terminator, so the size has to go along with this pointer in each PCRE2
// call.
PCRE2_SPTR subjectOf(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

// One character further in (possibly invalid) UTF-8, for stepping past an
// empty match.
size_t nextCharacter(std::string_view text, size_t at) {
    // Continuation bytes look like 10xxxxxx. With "é" (C3 A9) at 0, the step lands on A9, which is
    // skipped, and the result is 2.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

}  // namespace

struct Regex::Compiled {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> matchContext;
    bool jit = false;
};

Regex::Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

std::optional<Regex> Regex::compile(std::string_view pattern, bool caseInsensitive) {
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compileContext(
        pcre2_compile_context_create(nullptr));
    if (!compileContext) return std::nullopt;
    // Any Unicode line end ends a line for '.', '^' and '$'.
    pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_ANY);

    // Without PCRE2_MATCH_INVALID_UTF a stray byte in the text would make pcre2_match fail, and
    // matchAt() would report no match for the whole text.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (caseInsensitive) options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    auto compiled = std::make_shared<Compiled>();
    compiled->code.reset(pcre2_compile(subjectOf(pattern), pattern.size(), options, &errorCode,
                                       &errorOffset, compileContext.get()));
    if (!compiled->code) return std::nullopt;
    // A JIT failure is not fatal: pcre2_match then interprets the pattern, more slowly but with
    // the same result.
    compiled->jit = pcre2_jit_compile(compiled->code.get(), PCRE2_JIT_COMPLETE) == 0;

    compiled->matchContext.reset(pcre2_match_context_create(nullptr));
    if (!compiled->matchContext) return std::nullopt;
    pcre2_set_match_limit(compiled->matchContext.get(), kMatchLimit);
    pcre2_set_heap_limit(compiled->matchContext.get(), kHeapLimitKiB);
    return Regex(std::move(compiled));
}

// The whole text is passed with a start offset, not a cut-off tail, so lookbehind, \b and ^ still
// see what precedes `start`, and offsets count from the beginning of the text.
std::optional<Regex::Match> Regex::matchAt(std::string_view text, size_t start, uint32_t options) const {
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(compiled_->code.get(), nullptr));
    if (!data) return std::nullopt;
    int result = pcre2_match(compiled_->code.get(), subjectOf(text), text.size(), start, options, data.get(),
                             compiled_->matchContext.get());
    if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The JIT's own stack is small; the interpreter keeps its frames on the heap.
        result = pcre2_match(compiled_->code.get(), subjectOf(text), text.size(), start, options | PCRE2_NO_JIT,
                             data.get(), compiled_->matchContext.get());
    }
    if (result < 0) return std::nullopt;  // no match, or a limit reached

    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data.get());
    // Counts the pattern's groups plus one, not those that took part, so `groups` has the same
    // size for each match of a pattern. (a)(b)? on "a" gives "a", "a", none.
    uint32_t pairs = pcre2_get_ovector_count(data.get());
    Match match;
    match.offset = vector[0];
    // \K inside a lookahead can put the start after the end; the unsigned subtraction would then
    // wrap to a huge length.
    match.length = vector[1] >= vector[0] ? vector[1] - vector[0] : 0;
    match.groups.reserve(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        PCRE2_SIZE begin = vector[2 * i];
        PCRE2_SIZE end = vector[2 * i + 1];
        if (begin == PCRE2_UNSET || end < begin) {
            match.groups.emplace_back(std::nullopt);
        } else {
            match.groups.emplace_back(std::string(text.substr(begin, end - begin)));
        }
    }
    return match;
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const { return matchAt(text, 0, 0); }

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const {
    std::vector<Match> matches;
    size_t start = 0;
    // `start` may equal the size, so that an empty match at the very end is found. a* on "baa"
    // gives "" at 0, "aa" at 1 and "" at 3.
    while (start <= text.size()) {
        std::optional<Match> match = matchAt(text, start, 0);
        if (!match) break;
        size_t end = match->offset + match->length;
        bool empty = match->length == 0;
        matches.push_back(std::move(*match));
        if (!empty) {
            start = end;
            continue;
        }
        // After an empty match, look for a non-empty one at the same place
        // before stepping one character on.
        std::optional<Match> longer = matchAt(text, end, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
        if (longer) {
            start = longer->offset + longer->length;
            matches.push_back(std::move(*longer));
        } else {
            if (end >= text.size()) break;
            start = nextCharacter(text, end);
        }
    }
    return matches;
}

bool Regex::matches(std::string_view text) const { return firstMatch(text).has_value(); }

}  // namespace brontalzel::platform
