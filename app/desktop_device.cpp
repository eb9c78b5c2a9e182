#include "app/desktop_device.h"

#include <random>

#include "app/game_device.h"
#include "frontend/sdl_audio_sink.h"

namespace quorvalle::app {

std::unique_ptr<engine::Device> makeDesktopDevice(const DesktopOptions& options, bool sound,
                                                  std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);
  if (ec) {
    error = "cannot make the data folder " + options.dataDir.string() + ": " + ec.message();
    return nullptr;
  }
  engine::DeviceSetup setup;
  setup.assetsDir = options.assetsDir;
  setup.dataDir = options.dataDir;
  setup.scripts = gameScriptRegistry();
  setup.seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
  setup.clock = std::make_unique<SystemClock>();
  auto log = std::make_unique<StderrLog>();
  // The device destroys its audio sink before its log.
  setup.audio = std::make_unique<frontend::SdlAudioSink>(options.assetsDir / "sounds", *log, sound);
  setup.log = std::move(log);
  auto device = std::make_unique<engine::Device>(std::move(setup));
  // The game's services go here, built from options.configFile and options.database.
  return device;
}

}  // namespace quorvalle::app
