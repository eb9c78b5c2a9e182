// The desktop game's command line, parsed into one options value. Reading it touches nothing:
// the caller decides what to do with the options (main opens the window or renders offscreen).
// The environment is passed in (for the data folder's default) so tests control it. Any thread.
//
//   quorvalle [--scene NAME] [--assets DIR] [--data-dir DIR] [--config FILE]
//             [--db embedded|redis://HOST:PORT|qvs://HOST:PORT[,HOST:PORT...]] [--screenshot FILE [--frames N]] [--help]
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvalle::app {

// Which tree database the game uses: the embedded one in the data folder, or a Redis server.
struct DatabaseChoice {
  bool redis = false;
  std::string host;  // redis only
  int port = 0;      // redis only, 1..65535
  bool tls = false;  // redis only: "rediss://", the server's TLS port
  std::string service;  // the service's "qvs://HOST:PORT[,HOST:PORT...]"; empty for embedded or Redis
};

struct DesktopOptions {
  std::string scene = "menu";       // the first scene
  std::filesystem::path assetsDir;  // default: app::defaultAssetsDir()
  std::filesystem::path dataDir;    // default: $XDG_DATA_HOME/quorvalle or ~/.local/share/quorvalle
  std::optional<std::filesystem::path> configFile;
  DatabaseChoice database;                          // default: embedded
  std::optional<std::filesystem::path> screenshot;  // render offscreen, write this PNG, exit
  int frames = 1;                                   // how many frames before the screenshot
  std::optional<std::string> openLink;  // an invitation link to open (handed to a running game)
  bool help = false;
};

inline constexpr const char* kDesktopUsage =
    "usage: quorvalle [--scene NAME] [--assets DIR] [--data-dir DIR] [--config FILE]\n"
    "                 [--db embedded|redis://HOST:PORT|qvs://HOST:PORT[,HOST:PORT...]] [--screenshot FILE [--frames N]] "
    "[--open-link URL] [--help]\n";

// An environment variable's value, or null.
using GetEnv = std::function<const char*(const char*)>;

// The player's data folder: $XDG_DATA_HOME/quorvalle when that is an absolute path, else
// $HOME/.local/share/quorvalle; empty when neither is known.
std::filesystem::path defaultDataDir(const GetEnv& env);

// "embedded", "redis://HOST:PORT" or "qvs://HOST:PORT[,HOST:PORT...]"; empty when it is none of them.
std::optional<DatabaseChoice> parseDatabase(std::string_view text);

// The options, or a message saying what is wrong with the command line.
std::variant<DesktopOptions, std::string> parseDesktopOptions(
    const std::vector<std::string>& args, const GetEnv& env,
    const std::filesystem::path& defaultAssets);

}  // namespace quorvalle::app
