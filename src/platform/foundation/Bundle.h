#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace brontalzel::platform {

// A folder of resource files: the library's own (images, scripts) or the host
// app's. Its place comes from a setting, else an environment variable, else a
// built-in default:
//   library(): BRONTALZEL_RESOURCES, else libraryResourcesFor() the folder of
//              the binary that holds the library;
//   hostApp(): BRONTALZEL_HOST_RESOURCES, else the working directory.
// Thread-safe.
class Bundle {
public:
    static Bundle& library();
    static Bundle& hostApp();

    std::filesystem::path resourcePath() const;
    // An empty path drops the setting, so the environment and default apply again.
    void setResourcePath(const std::filesystem::path& path);

    // "<resourcePath>/<subdirectory>/<name>.<type>" (no "." when the type is
    // empty) when that file or folder exists. A name, type or subdirectory
    // that is absolute or climbs out with ".." finds nothing.
    std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type,
                                                         const std::string& subdirectory = {}) const;

    // The library's resources for a library binary in `binaryFolder`:
    // "BrontalZelSDKResources" beside it (a build tree, or a host that ships
    // the library in its own folder) when that exists, else the installed
    // share folder reached from it when that exists, else the first. The
    // share folder is found relative to the library, so an installed tree
    // works wherever it was installed or moved.
    static std::filesystem::path libraryResourcesFor(const std::filesystem::path& binaryFolder);
    // Where an install puts the resources, seen from the library's folder
    // (for example "../share/BrontalZelSDK"); empty in a build that gives
    // no install layout.
    static const char* const kInstalledResourcesFromLibrary;

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

private:
    enum class Kind { library, hostApp };
    explicit Bundle(Kind kind) : kind_(kind) {}
    std::filesystem::path defaultPath() const;

    const Kind kind_;
    mutable std::mutex mutex_;
    std::filesystem::path setting_;
};

}  // namespace brontalzel::platform
