#include "platform/foundation/Regex.h"

namespace brontalzel::platform {

struct Regex::Compiled {};

Regex::Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

std::optional<Regex> Regex::compile(std::string_view, bool) { return std::nullopt; }

std::optional<Regex::Match> Regex::matchAt(std::string_view, size_t) const { return std::nullopt; }

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const { return matchAt(text, 0); }

std::vector<Regex::Match> Regex::allMatches(std::string_view) const { return {}; }

bool Regex::matches(std::string_view text) const { return firstMatch(text).has_value(); }

}  // namespace brontalzel::platform
