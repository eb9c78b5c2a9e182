#include "platform/data_folder.h"

#include <cstdlib>
#include <system_error>

namespace quorvalle {

namespace fs = std::filesystem;

std::optional<fs::path> dataFolderFor(std::string_view xdgDataHome, std::string_view home) {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  if (!xdgDataHome.empty() && fs::path(xdgDataHome).is_absolute())
    return fs::path(xdgDataHome) / "quorvalle";
  if (!home.empty() && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / "share" / "quorvalle";
  return std::nullopt;
}

std::optional<fs::path> defaultDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  return dataFolderFor(xdg ? xdg : "", home ? home : "");
}

std::string ensureFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return {};
  if (!fs::create_directories(folder, ec) && ec)
    return "cannot create folder " + folder.string() + ": " + ec.message();
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (!fs::is_directory(folder, ec)) return "not a folder: " + folder.string();
  return {};
}

}  // namespace quorvalle
