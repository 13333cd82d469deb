/*
 * Keeps header fields in a plain vector and searches it linearly, so order and duplicates survive.
 * The lookups and edits share one case-blind name comparison, while add appends without looking.
 */
#include "platform/net/HttpHeaders.h"

#include <algorithm>

#include "platform/foundation/Text.h"

namespace brontalzel::platform {

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) {
    for (const auto& field : fields) add(field.first, field.second);
}

void HttpHeaders::set(std::string_view name, std::string value) {
    auto first = std::find_if(fields_.begin(), fields_.end(),
                              [&](const Field& field) { return equalsIgnoreCase(field.first, name); });
    if (first == fields_.end()) {
        fields_.emplace_back(std::string(name), std::move(value));
        return;
    }
    // The new spelling of the name replaces the old one too. Setting "a" to 3 in A:1, B:2, a:9
    // gives a:3, B:2.
    first->first = std::string(name);
    first->second = std::move(value);
    // The search starts after the first match, so the field just written stays.
    auto rest = std::remove_if(first + 1, fields_.end(),
                               [&](const Field& field) { return equalsIgnoreCase(field.first, name); });
    fields_.erase(rest, fields_.end());
}

void HttpHeaders::add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& field) { return equalsIgnoreCase(field.first, name); });
}

bool HttpHeaders::contains(std::string_view name) const {
    return std::any_of(fields_.begin(), fields_.end(),
                       [&](const Field& field) { return equalsIgnoreCase(field.first, name); });
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    std::optional<std::string> joined;
    for (const auto& field : fields_) {
        if (!equalsIgnoreCase(field.first, name)) continue;
        // Tests presence, not emptiness: values "" and "b" join to ", b", and a lone empty field
        // gives an empty string rather than none.
        if (joined) {
            *joined += ", ";
            *joined += field.second;
        } else {
            joined = field.second;
        }
    }
    return joined;
}

std::vector<std::string> HttpHeaders::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& field : fields_) {
        if (equalsIgnoreCase(field.first, name)) found.push_back(field.second);
    }
    return found;
}

}  // namespace brontalzel::platform
