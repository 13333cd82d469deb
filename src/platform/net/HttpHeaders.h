#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brontalzel::platform {

// HTTP header fields in the order they were set or received. Names compare
// without regard to case; a name may occur several times (Set-Cookie does).
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    // Replaces every field of that name with one field, at the place of the
    // first one (appended when there was none).
    void set(std::string_view name, std::string value);
    // Appends a further field, keeping those of the same name.
    void add(std::string name, std::string value);
    void remove(std::string_view name);

    bool contains(std::string_view name) const;
    // Every field of that name joined with ", " (the HTTP list rule); none
    // when absent. Read Set-Cookie with values(): its lines never join.
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;

    const std::vector<Field>& fields() const { return fields_; }
    size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }

    bool operator==(const HttpHeaders&) const = default;

private:
    std::vector<Field> fields_;
};

}  // namespace brontalzel::platform
