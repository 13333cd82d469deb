/*
 * Works out where the app keeps its files and creates the folders on demand. A root that has been
 * set wins; otherwise the root comes from the environment, then from the user's home. The setting
 * is shared between threads under one mutex.
 */
#include "platform/foundation/AppFolders.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brontalzel::platform {
namespace {

// Built on first use, so it is ready even for callers that run during static initialisation.
std::mutex& rootMutex() {
    static std::mutex mutex;
    return mutex;
}

// Read and written only with rootMutex held; an empty path means that no root has been set.
std::filesystem::path& rootSetting() {
    static std::filesystem::path root;
    return root;
}

std::filesystem::path absoluteEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};  // unset, empty or relative: not usable as a base
    }
    return value;
}

std::filesystem::path homeFolder() {
    std::filesystem::path home = absoluteEnvironmentPath("HOME");
    if (!home.empty()) {
        return home;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r puts the entry's strings in this buffer, so pw_dir is copied into a path before
    // the buffer goes.
    std::string buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    std::error_code error;
    return std::filesystem::current_path(error);
}

std::filesystem::path defaultRoot() {
    std::filesystem::path dataHome = absoluteEnvironmentPath("XDG_DATA_HOME");
    if (dataHome.empty()) {
        dataHome = homeFolder() / ".local" / "share";
    }
    return dataHome / "brontalzel";
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::filesystem::path createdSubfolder(const char* name) {
    std::filesystem::path folder = appFolderRoot() / name;
    // The result is not checked, so the path comes back even when the folder could not be created.
    createPrivateFolder(folder);
    return folder;
}

}  // namespace

std::filesystem::path appFolderRoot() {
    {
        std::lock_guard lock(rootMutex());
        if (!rootSetting().empty()) {
            return rootSetting();
        }
    }
    return defaultRoot();
}

void setAppFolderRoot(const std::filesystem::path& root) {
    std::lock_guard lock(rootMutex());
    // Setting an empty path brings the default root back.
    rootSetting() = root;
}

std::filesystem::path documentsFolder() {
    return createdSubfolder("Documents");
}

std::filesystem::path dataFolder() {
    return createdSubfolder("Library");
}

bool createPrivateFolder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return false;
    }
    std::filesystem::path partial;
    // Creates the parents first: "/a/b" tries "/", then "/a", then "/a/b".
    for (const auto& component : folder) {
        partial /= component;
        // mkdir also fails for a folder that already exists, which is accepted with its
        // permissions unchanged; mode 0700 applies only to folders made here.
        if (::mkdir(partial.c_str(), 0700) != 0 && !isFolder(partial)) {
            return false;
        }
    }
    return isFolder(folder);
}

}  // namespace brontalzel::platform
