#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brontalzel::platform {

// Number reading as the phone platform does it: leading blanks, an optional
// sign, digits up to the first non-digit, 0 when there are none, saturating
// on overflow. Never throws.
int intValue(std::string_view text);
int64_t integerValue(std::string_view text);
// Also accepts a decimal point and an exponent (C locale).
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
// Leading blanks, an optional sign, then "Y", "y", "T", "t" or a non-zero
// digit gives true.
bool boolValue(std::string_view text);

// ASCII case-insensitive comparison and search.
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool containsIgnoreCase(std::string_view haystack, std::string_view needle);
std::optional<size_t> findIgnoreCase(std::string_view haystack, std::string_view needle);
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);

// Spaces and tabs only; line ends stay.
std::string trimBlanks(std::string_view text);
// Spaces, tabs, line ends and the other ASCII white space.
std::string trimWhitespaceAndNewlines(std::string_view text);
// The same as a view into the text.
std::string_view trimmedWhitespaceAndNewlines(std::string_view text);

bool isValidUtf8(std::string_view text);

// printf formatting in the C locale, whatever the process locale.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text formatC("%.*f", fractionDigits, value) gives, byte for byte: whole
// numbers are written without printf, anything else goes through it.
std::string fixedText(double value, int fractionDigits);

// The pieces one after another, in one allocation.
std::string concat(std::initializer_list<std::string_view> pieces);

// Splits at every separator; an empty separator gives the whole text.
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string replaceAll(std::string text, std::string_view from, std::string_view to);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

}  // namespace brontalzel::platform
