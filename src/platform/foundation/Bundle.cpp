/*
 * Finds resource files below one folder for each of two process-wide bundles, the library's and
 * the host app's. resourcePath answers the folder set by setResourcePath, else works out the
 * default afresh on each call, so a changed environment variable or a newly created folder is
 * noticed. pathForResource checks its pieces, joins them to that folder and answers only a path
 * that exists. The mutex guards the setting alone; environment and file system are read without
 * it.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>

#include <dlfcn.h>

// The build passes the install layout; a build without it finds only the
// folder beside the binary and the environment's.
#ifndef BZ_INSTALLED_RESOURCES_FROM_LIBRARY
#define BZ_INSTALLED_RESOURCES_FROM_LIBRARY ""
#endif

namespace brontalzel::platform {

const char* const Bundle::kInstalledResourcesFromLibrary = BZ_INSTALLED_RESOURCES_FROM_LIBRARY;

namespace {

// A variable set to the empty string gives an empty path, the same as an unset one, so callers
// test only for empty().
std::filesystem::path environmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::filesystem::path() : std::filesystem::path(value);
}

// The folder of the binary this code was linked into: the shared library for
// a host, the test or demo program when linked statically.
std::filesystem::path folderOfThisBinary() {
    Dl_info info{};
    // dladdr answers 0 when no loaded object holds the address; the working directory then stands
    // in below.
    if (dladdr(reinterpret_cast<const void*>(&folderOfThisBinary), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] != '\0') {
        std::error_code error;
        // Follows symbolic links, so the resources are looked for beside the real file and not
        // beside a link to it.
        std::filesystem::path binary = std::filesystem::weakly_canonical(info.dli_fname, error);
        if (error) {
            binary = info.dli_fname;
        }
        return binary.parent_path();
    }
    std::error_code error;
    return std::filesystem::current_path(error);
}

// A piece of a resource path may name sub-folders but never leave the bundle.
bool staysInside(const std::filesystem::path& piece) {
    if (piece.is_absolute()) {
        return false;
    }
    // Compares whole components, so "a..b" passes while "img/../logo" is refused, even though it
    // would end up inside.
    for (const auto& component : piece) {
        if (component == "..") {
            return false;
        }
    }
    return true;
}

}  // namespace

Bundle& Bundle::library() {
    static Bundle bundle(Kind::library);
    return bundle;
}

Bundle& Bundle::hostApp() {
    static Bundle bundle(Kind::hostApp);
    return bundle;
}

std::filesystem::path Bundle::resourcePath() const {
    {
        std::lock_guard lock(mutex_);
        if (!setting_.empty()) {
            return setting_;
        }
    }
    return defaultPath();
}

void Bundle::setResourcePath(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    setting_ = path;
}

std::filesystem::path Bundle::defaultPath() const {
    const char* variable = kind_ == Kind::library ? "BRONTALZEL_RESOURCES" : "BRONTALZEL_HOST_RESOURCES";
    std::filesystem::path fromEnvironment = environmentPath(variable);
    if (!fromEnvironment.empty()) {
        return fromEnvironment;
    }
    if (kind_ == Kind::library) {
        return libraryResourcesFor(folderOfThisBinary());
    }
    std::error_code error;
    return std::filesystem::current_path(error);
}

std::filesystem::path Bundle::libraryResourcesFor(const std::filesystem::path& binaryFolder) {
    const std::filesystem::path beside = binaryFolder / "BrontalZelSDKResources";
    std::error_code error;
    if (std::filesystem::is_directory(beside, error) || kInstalledResourcesFromLibrary[0] == '\0') {
        return beside;
    }
    // With the folder /opt/zel/lib and the layout "../share/BrontalZelSDK" this gives
    // /opt/zel/share/BrontalZelSDK.
    const std::filesystem::path installed = (binaryFolder / kInstalledResourcesFromLibrary).lexically_normal();
    return std::filesystem::is_directory(installed, error) ? installed : beside;
}

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                             const std::string& subdirectory) const {
    // A name such as "icons/back" may hold sub-folders; a type is only a suffix, so a slash in it
    // finds nothing.
    if (name.empty() || !staysInside(name) || !staysInside(subdirectory) ||
        type.find('/') != std::string::npos) {
        return std::nullopt;
    }
    const std::string fileName = type.empty() ? name : name + "." + type;
    std::filesystem::path candidate = resourcePath();
    if (!subdirectory.empty()) {
        candidate /= subdirectory;
    }
    candidate /= fileName;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error)) {
        return std::nullopt;
    }
    return candidate;
}

}  // namespace brontalzel::platform
