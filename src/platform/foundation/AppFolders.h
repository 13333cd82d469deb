#pragma once

#include <filesystem>

namespace brontalzel::platform {

// The app's own folders, below one root: $XDG_DATA_HOME/brontalzel, else
// ~/.local/share/brontalzel. Both folders are created (mode 0700) when asked for.
std::filesystem::path documentsFolder();  // <root>/Documents: files the app keeps for the user
std::filesystem::path dataFolder();       // <root>/Library: the app's own state (defaults, cookies)

std::filesystem::path appFolderRoot();
// An empty path goes back to the default root. Thread-safe.
void setAppFolderRoot(const std::filesystem::path& root);

// Creates `folder` and its missing parents with mode 0700; answers whether it
// exists as a folder afterwards.
bool createPrivateFolder(const std::filesystem::path& folder);

}  // namespace brontalzel::platform
