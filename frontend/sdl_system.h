// SdlSystem: SDL's video and events, SDL_image (PNG) and SDL_ttf, initialised for as long as it
// lives. The process's desktop front-end (or a test) owns one and outlives everything that draws.
// Offscreen, SDL's video runs on its "dummy" driver, so no display is needed. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace quorvalle::frontend {

class SdlSystem {
 public:
  // Empty with `error` set when SDL cannot start (in a window: no display).
  static std::unique_ptr<SdlSystem> start(bool offscreen, std::string& error);
  // Offscreen on SDL's dummy video and audio drivers, whatever the environment says: for tests and
  // benchmarks that draw with no display and play no sound. Sets SDL_VIDEODRIVER and
  // SDL_AUDIODRIVER for the process.
  static std::unique_ptr<SdlSystem> startOffscreenDummy(std::string& error);
  ~SdlSystem();
  SdlSystem(const SdlSystem&) = delete;
  SdlSystem& operator=(const SdlSystem&) = delete;

 private:
  SdlSystem() = default;
  bool video_ = false, ttf_ = false, image_ = false;
};

}  // namespace quorvalle::frontend
