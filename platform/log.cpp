/*
 * Filters, formats and keeps log lines. Each log guards its output or its list with its own mutex,
 * so threads sharing one log cannot mix their lines.
 */
#include "platform/log.h"

#include <iostream>

namespace quorvalle {

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug: return "debug";
    case LogLevel::kInfo: return "info";
    case LogLevel::kWarning: return "warning";
    case LogLevel::kError: return "error";
  }
  return "?";
}

void StderrLog::write(LogLevel level, std::string_view line) {
  if (level < minimum_) return;
  std::lock_guard lock(mutex_);
  std::cerr << logLevelName(level) << ": " << line << '\n';
}

void RecordingLog::write(LogLevel level, std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(line)});
  }
  // Forwarded after the lock is released, so the other log never runs while mutex_ is held.
  if (forward_) forward_->write(level, line);
}

std::vector<RecordingLog::Line> RecordingLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// An empty fragment matches every text, so contains("", LogLevel::kWarning) asks whether anything
// at warning or above was logged.
bool RecordingLog::contains(std::string_view fragment, LogLevel level) const {
  std::lock_guard lock(mutex_);
  for (const auto& l : lines_)
    if (l.level >= level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace quorvalle
