// Analytics: the select-content events the game records when the player picks a mode or a board
// ("letterspicked", "leaderboards", ...). Main thread only; recording never blocks on the network
// and never fails the caller. FileAnalytics appends JSON lines to a file in the data folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"

namespace quorvalle {

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void logSelectContent(std::string_view content) = 0;
};

// One line per event: {"time":"2026-04-10T12:34:56Z","event":"select_content","content":"..."}.
// Each line is written whole and flushed, so a crash loses at most the event being written. The
// file is readable by this user only.
class FileAnalytics final : public Analytics {
 public:
  // `clock` and `log` must outlive this object. A file that cannot be opened is logged once, and
  // events are dropped.
  FileAnalytics(std::filesystem::path file, const Clock& clock, Log& log);

  void logSelectContent(std::string_view content) override;

 private:
  std::filesystem::path file_;
  const Clock& clock_;
  Log& log_;
  std::ofstream out_;
};

}  // namespace quorvalle
