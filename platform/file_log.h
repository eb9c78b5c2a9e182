// FileLog: the game's debug log — every line to a file in the data folder and to stderr.
// Thread-safe: any thread may write. Lines are free-form and never shown to the player; control
// characters in them (a received link, a server's reply) are escaped, so one call is one line.
// Owned by the app; the device and its services hold it as their Log.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/clock.h"
#include "platform/log.h"

namespace quorvalle {

// Escapes line breaks, tabs and other control characters as \n, \t, \xNN.
std::string escapeLogLine(std::string_view line);

class FileLog final : public Log {
 public:
  // Appends to `file`; a file grown beyond kRotateBytes is first moved aside to "<file>.1". A file
  // that cannot be opened leaves stderr only (said once, on stderr). `clock` must outlive this.
  FileLog(std::filesystem::path file, const Clock& clock, LogLevel stderrMinimum = LogLevel::kDebug);

  void write(LogLevel level, std::string_view line) override;
  bool writesFile() const { return out_.is_open(); }

  static constexpr std::uintmax_t kRotateBytes = 4 * 1024 * 1024;

 private:
  const Clock& clock_;
  LogLevel stderrMinimum_;
  std::mutex mutex_;
  std::ofstream out_;
};

}  // namespace quorvalle
