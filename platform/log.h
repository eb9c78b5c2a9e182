// Log: free-form debug lines and errors of one device. Never shown to the player.
// Thread-safe: any thread may write. Implementations: StderrLog (default), RecordingLog (tests;
// keeps every line so a test can assert that an error was reported). Secrets are never passed here.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalle {

enum class LogLevel { kDebug, kInfo, kWarning, kError };

std::string_view logLevelName(LogLevel level);

class Log {
 public:
  virtual ~Log() = default;
  virtual void write(LogLevel level, std::string_view line) = 0;

  void debug(std::string_view line) { write(LogLevel::kDebug, line); }
  void info(std::string_view line) { write(LogLevel::kInfo, line); }
  void warning(std::string_view line) { write(LogLevel::kWarning, line); }
  void error(std::string_view line) { write(LogLevel::kError, line); }
};

// Writes "level: line" to stderr for lines at or above `minimum`.
class StderrLog final : public Log {
 public:
  explicit StderrLog(LogLevel minimum = LogLevel::kInfo) : minimum_(minimum) {}
  void write(LogLevel level, std::string_view line) override;

 private:
  LogLevel minimum_;
  std::mutex mutex_;
};

// Keeps every line; optionally forwards to another log.
class RecordingLog final : public Log {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  explicit RecordingLog(Log* forward = nullptr) : forward_(forward) {}
  void write(LogLevel level, std::string_view line) override;

  std::vector<Line> lines() const;
  // True when some line at `level` or above contains `fragment`.
  bool contains(std::string_view fragment, LogLevel level = LogLevel::kDebug) const;

 private:
  Log* forward_;
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace quorvalle
