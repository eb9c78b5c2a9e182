// Data folder: where this player's files live (profile, embedded database, debug log, analytics,
// local uploads, the link hand-over socket): $XDG_DATA_HOME/quorvalle, or ~/.local/share/quorvalle
// when XDG_DATA_HOME is unset, empty or relative. Plain functions, callable from any thread; the
// app chooses the folder once at start and hands the path to every service that needs it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalle {

// The folder for the given environment values (either may be empty). Empty when neither gives an
// absolute folder: without a home there is nowhere to keep the profile.
std::optional<std::filesystem::path> dataFolderFor(std::string_view xdgDataHome, std::string_view home);

// dataFolderFor() with this process's XDG_DATA_HOME and HOME.
std::optional<std::filesystem::path> defaultDataFolder();

// Creates the folder (and its parents) when missing, readable by this user only.
// Returns an error text, or empty on success; an existing folder is left as it is.
std::string ensureFolder(const std::filesystem::path& folder);

}  // namespace quorvalle
