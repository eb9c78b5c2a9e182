/*
 * Builds the desktop game's device in a fixed order: the data folder first, because the log file
 * lives in it, then clock, log and audio, then the device that takes ownership of them, and last
 * the game services, which are registered on the finished device. A folder that cannot be made
 * ends the work early with a null result and a message.
 */
#include "app/desktop_device.h"

#include <SDL.h>

#include <random>

#include "app/game_device.h"
#include "app/game_services.h"
#include "frontend/sdl_audio_sink.h"
#include "platform/data_folder.h"
#include "platform/file_log.h"

namespace quorvalle::app {

LogLevel desktopLogMinimum() {
#ifdef NDEBUG
  return LogLevel::kInfo;
#else
  return LogLevel::kDebug;
#endif
}

std::unique_ptr<engine::Device> makeDesktopDevice(const DesktopOptions& options, bool sound,
                                                  std::string& error) {
  if (auto problem = ensureFolder(options.dataDir); !problem.empty()) {
    error = "cannot make the data folder: " + problem;
    return nullptr;
  }
  engine::DeviceSetup setup;
  setup.assetsDir = options.assetsDir;
  setup.dataDir = options.dataDir;
  setup.scripts = gameScriptRegistry();
  // Each random_device draw gives 32 bits; the first fills the upper half and the second the
  // lower, so draws 1 and 2 give 0x0000000100000002.
  setup.seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
  auto clock = std::make_unique<SystemClock>();
  // The device keeps its clock longer than its log, which stamps its lines with it.
  auto log = std::make_unique<LevelFilterLog>(
      std::make_unique<FileLog>(options.dataDir / "quorvalle.log", *clock, LogLevel::kInfo), desktopLogMinimum());
  // Moving the unique_ptr leaves the clock object where it is, so the log's reference to it stays
  // valid.
  setup.clock = std::move(clock);
  // The device destroys its audio sink before its log.
  setup.audio = std::make_unique<frontend::SdlAudioSink>(options.assetsDir / "sounds", *log, sound);
  setup.log = std::move(log);
  auto device = std::make_unique<engine::Device>(std::move(setup));
  warnWhenDataFolderIsOpen(options.dataDir, device->log());
  GameServiceOptions services;
  services.config = loadConfigOrEmpty(options.configFile.value_or(defaultConfigFile()), device->log());
  if (!options.database.service.empty())
    services.db = options.database.service;
  else if (options.database.redis)
    services.db = (options.database.tls ? "rediss://" : "redis://") + options.database.host + ":" +
                  std::to_string(options.database.port);
  // What no program on the desktop could open goes on the system's clipboard.
  services.clipboard = [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; };
  provideGameServices(*device, std::move(services));
  return device;
}

}  // namespace quorvalle::app
