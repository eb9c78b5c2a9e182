// The game's services for one device: which implementation of each platform interface a device
// gets. Only app/ picks implementations; the game sees interfaces. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/device.h"
#include "platform/config.h"

namespace quorvalle {
class EmbeddedTreeStore;
}
namespace quorvalle::community {
class RoundPoster;
}

namespace quorvalle::app {

struct GameServiceOptions {
  Config config;
  // Open links in the desktop's browser and mail program; headless devices record them instead.
  bool openUrlsForReal = true;
  // With openUrlsForReal: puts what no program could open on the clipboard (none: not copied).
  std::function<bool(const std::string& text)> clipboard;
  // With openUrlsForReal: the program that opens an address (XdgUrlOpener).
  std::string opener = "xdg-open";
  // A region code that overrides the locale's (scenarios play a player from a given country).
  std::optional<std::string> region;
  // "embedded" (default), "redis://HOST:PORT" or the service's "qvs://HOST:PORT[,HOST:PORT...]"; overrides the
  // configuration's database.
  std::string db;
  // The embedded tree shared by every device of the process; made when absent.
  std::shared_ptr<EmbeddedTreeStore> embeddedStore;
};

// What the rounds post: the community's poster, over the device's Community and Caches, with the
// boards' scenes after a post. `device` must hold its SharedState, Caches and Community.
community::RoundPoster& provideRoundPosts(engine::Device& device);

// Gives `device` its shared state and every service, with their files in the device's data folder.
void provideGameServices(engine::Device& device, GameServiceOptions options);

// The configuration file a local install uses: $QUORVALLE_CONFIG, else config/quorvalle.toml of
// the source tree.
std::filesystem::path defaultConfigFile();

// The embedded tree kept in `folder`, its file made private (0600) before SQLite opens it.
std::shared_ptr<EmbeddedTreeStore> openEmbeddedStore(const std::filesystem::path& folder, Log& log);

// Says in the log when others may enter the data folder (one the player made beforehand); the
// game's own files in it are private anyway.
void warnWhenDataFolderIsOpen(const std::filesystem::path& folder, Log& log);

// Loads `file`; a missing or broken file is logged and the built-in empty configuration (every
// optional feature off) is used, so the game still starts.
Config loadConfigOrEmpty(const std::filesystem::path& file, Log& log);

}  // namespace quorvalle::app
