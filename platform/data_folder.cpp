/*
 * Picks the player's data folder, creates it, and keeps the files in it closed to other users,
 * using POSIX calls where the access mode matters. Failures come back as text, either returned or
 * in an `error` argument, with errno turned into words at the failing call. Database preparation
 * builds on the two file helpers, and the lock object owns one descriptor whose lifetime is the
 * lock's lifetime.
 */
#include "platform/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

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
  // getenv gives null for an unset variable, and a string_view must not be built from null, so
  // unset becomes empty.
  return dataFolderFor(xdg ? xdg : "", home ? home : "");
}

std::string ensureFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return {};
  // Missing parents get the default mode; only the last folder is made with 0700. A bare relative
  // name has no parent path to create, and the root has no relative part.
  if (folder.has_parent_path() && folder.has_relative_path() && !fs::is_directory(folder.parent_path(), ec)) {
    fs::create_directories(folder.parent_path(), ec);
    if (ec) return "cannot create folder " + folder.parent_path().string() + ": " + ec.message();
  }
  // EEXIST is accepted because another process may create the folder after the first check. The
  // test below then rejects a plain file of that name.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return "cannot create folder " + folder.string() + ": " + std::strerror(errno);
  if (!fs::is_directory(folder, ec)) return "not a folder: " + folder.string();
  return {};
}

bool isPrivateFolder(const fs::path& folder) {
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0;
}

std::string narrowToPrivate(const fs::path& file) {
  struct stat st;
  // lstat looks at a symbolic link itself, which is not a regular file and is therefore left
  // alone.
  if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? "" : file.string() + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode) || (st.st_mode & 077) == 0) return {};
  // The mask drops group and other access and keeps the owner's bits: 0644 becomes 0600, 0755
  // becomes 0700.
  if (::chmod(file.c_str(), st.st_mode & 0700) != 0)
    return "cannot make " + file.string() + " private: " + std::strerror(errno);
  return {};
}

int openPrivateFile(const fs::path& file, std::string& error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0) {
    error = "cannot make " + file.string() + " private: " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string preparePrivateDatabase(const fs::path& file) {
  std::string error;
  // Opened only to create or narrow the file. This must run before SQLite opens the database in
  // this process, since closing any descriptor of a file drops the process's POSIX locks on it.
  const int fd = openPrivateFile(file, error);
  if (fd < 0) return error;
  ::close(fd);
  for (const char* side : {"-wal", "-shm", "-journal"})
    if (auto problem = narrowToPrivate(file.string() + side); !problem.empty()) return problem;
  return {};
}

std::unique_ptr<DataFolderLock> DataFolderLock::take(const fs::path& folder, bool& inUse, std::string& error) {
  inUse = false;
  const fs::path file = folder / kFileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close(), which may overwrite it. A lock held elsewhere sets only
    // `inUse` and leaves `error` untouched.
    inUse = errno == EWOULDBLOCK;
    if (!inUse) error = "cannot lock " + file.string() + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

// Leaves -1 behind, so the destructor closes nothing and the lock lasts until the caller closes
// the descriptor.
int DataFolderLock::release() { return std::exchange(fd_, -1); }

}  // namespace quorvalle
