// Data folder: where this player's files live (profile, embedded database, debug log, analytics,
// local uploads, the link hand-over socket): $XDG_DATA_HOME/quorvalle, or ~/.local/share/quorvalle
// when XDG_DATA_HOME is unset, empty or relative. Plain functions, callable from any thread; the
// app chooses the folder once at start and hands the path to every service that needs it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalle {

// The folder for the given environment values (either may be empty). Empty when neither gives an
// absolute folder: without a home there is nowhere to keep the profile.
std::optional<std::filesystem::path> dataFolderFor(std::string_view xdgDataHome, std::string_view home);

// dataFolderFor() with this process's XDG_DATA_HOME and HOME.
std::optional<std::filesystem::path> defaultDataFolder();

// Creates the folder (and its parents) when missing; the folder itself is created for this user
// only (0700), with no moment at which others could enter it. Returns an error text, or empty on
// success. An existing folder is left as it is: it may be one the player chose and shares on
// purpose (isPrivateFolder() says whether others can enter it; every file the game keeps in it is
// private anyway).
std::string ensureFolder(const std::filesystem::path& folder);

// True when `folder` is a folder that only its owner may list or enter.
bool isPrivateFolder(const std::filesystem::path& folder);

// Opens `file` for appending, creating it when missing, readable and writable by this user only
// (0600); a file that exists with wider access is narrowed to 0600 first. Returns the descriptor
// (close-on-exec), or -1 with the reason in `error`.
int openPrivateFile(const std::filesystem::path& file, std::string& error);

// Narrows `file` to 0600 when it exists with wider access. Returns an error text, or empty (also
// when there is no such file).
std::string narrowToPrivate(const std::filesystem::path& file);

// Prepares the SQLite database `file` to be private before SQLite opens it: creates it empty
// (which SQLite takes as a new database) with 0600 when missing, and narrows it and its side files
// (-wal, -shm, -journal) when they exist. SQLite gives the side files it creates later the
// database's own mode. Returns an error text, or empty.
std::string preparePrivateDatabase(const std::filesystem::path& file);

// One running game per data folder: the game holds an exclusive lock on <folder>/quorvalle.lock
// (a private file, kept for the next game) while it runs. The lock goes with the descriptor, so
// it is released however the process ends; a second holder in the same process is refused too.
class DataFolderLock {
 public:
  static constexpr const char* kFileName = "quorvalle.lock";

  // Takes the lock. Empty when it can't: `inUse` set when another running game holds it, else
  // the reason in `error`.
  static std::unique_ptr<DataFolderLock> take(const std::filesystem::path& folder, bool& inUse,
                                              std::string& error);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Hands the locked descriptor to the caller, who then releases the lock by closing it.
  int release();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace quorvalle
