// FileLog: the game's debug log — every line to a file in the data folder and to stderr. The file
// is readable by this user only, and never grows without bound: once it would pass its size limit
// it is moved aside to "<file>.1" (replacing the one before) and a fresh file begun, so the log
// takes at most twice the limit on disk however long the game runs.
// Thread-safe: any thread may write. Lines are free-form and never shown to the player; control
// characters in them (a received link, a server's reply) are escaped, so one call is one line.
// Owned by the app; the device and its services hold it as their Log.
#pragma once

#include <filesystem>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"
#include "platform/log.h"

namespace quorvalle {

// Escapes line breaks, tabs and other control characters as \n, \t, \xNN.
std::string escapeLogLine(std::string_view line);

class FileLog final : public Log {
 public:
  // Appends to `file`; a file already beyond `rotateBytes` is first moved aside. A file that cannot
  // be opened leaves stderr only (said once, on stderr). `clock` must outlive this.
  FileLog(std::filesystem::path file, const Clock& clock, LogLevel stderrMinimum = LogLevel::kDebug,
          std::uintmax_t rotateBytes = kRotateBytes);
  ~FileLog() override;
  FileLog(const FileLog&) = delete;
  FileLog& operator=(const FileLog&) = delete;

  void write(LogLevel level, std::string_view line) override;
  bool writesFile() const;

  static constexpr std::uintmax_t kRotateBytes = 4 * 1024 * 1024;

 private:
  // With the mutex held: moves the full file aside and opens a fresh one.
  void rotate();
  bool open();

  const std::filesystem::path file_;
  const Clock& clock_;
  const LogLevel stderrMinimum_;
  const std::uintmax_t rotateBytes_;
  mutable std::mutex mutex_;
  int fd_ = -1;
  std::uintmax_t size_ = 0;  // bytes in the current file
};

}  // namespace quorvalle
