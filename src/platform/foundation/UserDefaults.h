#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brontalzel::platform {

// The app's key-value preferences, kept as one JSON object in a file of the
// data folder. Every change is written through at once (temp file + rename,
// mode 0600), so a crash never leaves a half-written file. An unreadable or
// corrupt file reads as empty and is replaced by the next change.
// All operations are thread-safe.
class UserDefaults {
public:
    static UserDefaults& standard();

    std::optional<std::string> string(const std::string& key) const;  // none unless a text is stored
    void setString(const std::string& key, const std::string& value);
    std::optional<nlohmann::json> object(const std::string& key) const;
    void setObject(const std::string& key, const nlohmann::json& value);
    void remove(const std::string& key);
    // Writes what is not on disk yet (a change whose write failed is retried).
    // Answers whether the file now holds every value.
    bool synchronize();

    // The file the values live in.
    std::filesystem::path storagePath() const;

    // Tests: forget every value in memory and keep the file in `folder` from
    // now on (an empty path goes back to the data folder).
    void resetForTests(const std::filesystem::path& folder);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    UserDefaults() = default;
    void loadIfNeeded() const;
    void store();
    bool writeFile() const;
    std::filesystem::path storagePathLocked() const;

    mutable std::mutex mutex_;
    std::filesystem::path folder_;  // empty: the data folder
    mutable nlohmann::json values_ = nlohmann::json::object();
    mutable bool loaded_ = false;
    bool dirty_ = false;
};

}  // namespace brontalzel::platform
