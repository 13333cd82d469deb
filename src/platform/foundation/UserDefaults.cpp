/*
 * Keeps the preferences as one JSON object in memory, read from the file on first use and written
 * out whole on each change. Public methods take mutex_ and then call the private helpers, which
 * expect it to be held; the mutex is not recursive, so a helper must not lock it again. dirty_
 * records that the last write failed, which leaves the memory ahead of the file until a later
 * change or synchronize() succeeds.
 */
#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/AppFolders.h"

namespace brontalzel::platform {
namespace {

constexpr const char* kFileName = "UserDefaults.json";
constexpr std::uintmax_t kLargestReadableFile = 16 * 1024 * 1024;

// Anything that is not a readable JSON object counts as no values at all.
nlohmann::json readValues(const std::filesystem::path& file) {
    std::error_code error;
    // A missing file sets the error code and so reads as empty.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kLargestReadableFile) {
        return nlohmann::json::object();
    }
    std::ifstream stream(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // With exceptions off, bad JSON yields a discarded value, which is no object and falls to the
    // empty one below, as does a top-level array.
    nlohmann::json values = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    return values.is_object() ? values : nlohmann::json::object();
}

// One write may take only part of the text, so the loop goes on from there: after 4 of 10 bytes it
// offers the other 6.
bool writeAll(int descriptor, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) {
            return false;
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

// Writes `text` beside `file` and renames it into place, so readers see the
// old content or the new one, never a part.
bool replaceFileAtomically(const std::filesystem::path& file, const std::string& text) {
    if (!createPrivateFolder(file.parent_path())) {
        return false;
    }
    // The temporary file shares the target's folder because a rename is atomic only within one
    // file system. mkstemp fills in the X's in place, so the string then names the real file.
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(temporary.data());  // mode 0600
    if (descriptor < 0) {
        return false;
    }
    // Synced before the rename, or a power loss could leave the final name on content that never
    // reached the disk.
    const bool written = writeAll(descriptor, text) && ::fsync(descriptor) == 0;
    // Closed on its own line so that the descriptor is released even when writing failed.
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults;
    return defaults;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto found = values_.find(key);
    if (found == values_.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

void UserDefaults::setString(const std::string& key, const std::string& value) {
    // Takes no lock here, since setObject does.
    setObject(key, nlohmann::json(value));
}

std::optional<nlohmann::json> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    // Returns a copy, which stays usable once the lock is released.
    return *found;
}

void UserDefaults::setObject(const std::string& key, const nlohmann::json& value) {
    std::lock_guard lock(mutex_);
    // Without loading first, the write would replace the file with this one key and lose the
    // others.
    loadIfNeeded();
    values_[key] = value;
    store();
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // Removing an unknown key costs no write.
    if (values_.erase(key) > 0) {
        store();
    }
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // With nothing pending this answers true without touching the disk.
    if (dirty_) {
        dirty_ = !writeFile();
    }
    return !dirty_;
}

std::filesystem::path UserDefaults::storagePath() const {
    std::lock_guard lock(mutex_);
    return storagePathLocked();
}

void UserDefaults::resetForTests(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    folder_ = folder;
    values_ = nlohmann::json::object();
    // The next access reads from the new folder, and clearing dirty_ keeps an unsaved change from
    // being written there.
    loaded_ = false;
    dirty_ = false;
}

std::filesystem::path UserDefaults::storagePathLocked() const {
    return (folder_.empty() ? dataFolder() : folder_) / kFileName;
}

void UserDefaults::loadIfNeeded() const {
    if (loaded_) {
        return;
    }
    values_ = readValues(storagePathLocked());
    loaded_ = true;
}

// Each write holds all values, so one success also makes up for earlier failures.
void UserDefaults::store() {
    dirty_ = !writeFile();
}

bool UserDefaults::writeFile() const {
    // Texts that are not UTF-8 are written with replacement characters
    // rather than failing the whole file.
    const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return replaceFileAtomically(storagePathLocked(), text);
}

}  // namespace brontalzel::platform
