// The desktop game's device: what a real player's device holds — the system clock, a log in the
// data folder (and on stderr), sound through SDL, the player's data folder, the configuration of
// --config and every game service with the tree database named by --db. Main thread; call after
// frontend::SdlSystem has started.
#pragma once

#include <memory>
#include <string>

#include "app/desktop_options.h"
#include "engine/device.h"
#include "platform/log.h"

namespace quorvalle::app {

// A release build keeps its log to what a player or a bug report needs: no debug lines, neither
// in the file nor on stderr. Passes on the lines at `minimum` and above to the log it owns.
class LevelFilterLog final : public Log {
 public:
  LevelFilterLog(std::unique_ptr<Log> to, LogLevel minimum) : to_(std::move(to)), minimum_(minimum) {}
  void write(LogLevel level, std::string_view line) override {
    if (level >= minimum_) to_->write(level, line);
  }

 private:
  std::unique_ptr<Log> to_;
  LogLevel minimum_;
};

// The lowest level the desktop game logs: info in a release build, debug otherwise.
LogLevel desktopLogMinimum();

// Empty with `error` set when the data folder cannot be made. `sound` false: a silent device
// (offscreen screenshots).
std::unique_ptr<engine::Device> makeDesktopDevice(const DesktopOptions& options, bool sound,
                                                  std::string& error);

}  // namespace quorvalle::app
