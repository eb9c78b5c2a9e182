// quorvalle-headless: plays scenario scripts against headless game devices.
//
//   quorvalle-headless [--assets DIR] [--engine-probes] [--check-layout | --report-layout]
//                      [--screenshots DIR] [--db embedded|redis://HOST:PORT|qvs://HOST:PORT[,HOST:PORT...]] SCRIPT...
//
// Exits 0 when every script passes; otherwise prints "file:line: ..." for the first unmet step of
// the failing script and exits 1 (2 for a usage error or an unreadable script). --check-layout
// runs the layout checks after every step of every script (a problem fails it); --report-layout
// prints each problem once, "file:line: layout: ...", and plays on. --screenshots DIR draws the
// device offscreen at each `screenshot NAME` step, as the window would at 540x960, into DIR/NAME.png.
// --db gives every device whose script names no db= that database (the password as the game takes
// it: the configuration, or QUORVALLE_DATABASE_PASSWORD). --help adds the steps and conditions a
// script may use, from the runner's own table.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/game_device.h"
#include "engine/scenario.h"
#include "engine/testing/probe_scripts.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"
#include "platform/treedb/redis_connection.h"
#include "platform/treedb/service_tree_database.h"

namespace {
constexpr const char* kUsage =
    "usage: quorvalle-headless [--assets DIR] [--engine-probes] [--check-layout | --report-layout] "
    "[--screenshots DIR] [--db embedded|redis://HOST:PORT|qvs://HOST:PORT[,HOST:PORT...]] SCRIPT...\n";
}  // namespace

int main(int argc, char** argv) {
  using namespace quorvalle;
  std::filesystem::path assets = app::defaultAssetsDir();
  bool probes = false;
  engine::ScenarioOptions options;
  std::vector<std::string> scripts;
  std::optional<std::filesystem::path> screenshots;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--assets" && i + 1 < argc) {
      assets = argv[++i];
    } else if (arg == "--engine-probes") {
      probes = true;  // the engine's own probe scenes, for checking the runner itself
    } else if (arg == "--check-layout") {
      options.checkLayout = true;
    } else if (arg == "--report-layout") {
      options.checkLayout = true;
      options.reportLayout = [](const std::string& where, const std::string& problem) {
        std::cout << where << ": layout: " << problem << "\n";
      };
    } else if (arg == "--db" && i + 1 < argc) {
      options.db = argv[++i];
      // A misspelt address would play the scripts on the embedded database and pass unnoticed.
      if (options.db != "embedded" && !parseRedisUrl(options.db) && !parseRedisClusterUrl(options.db) &&
          !parseServiceUrl(options.db)) {
        std::cerr << "--db must be embedded, redis://HOST:PORT, rediss://HOST:PORT, redis+cluster://HOST:PORT or "
                     "qvs://HOST:PORT[,HOST:PORT...]\n";
        return 2;
      }
    } else if (arg == "--screenshots" && i + 1 < argc) {
      screenshots = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << "\n" << engine::scenarioLanguage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "unknown option " << arg << "\n";
      return 2;
    } else {
      scripts.push_back(arg);
    }
  }
  if (scripts.empty()) {
    std::cerr << kUsage << "(--help lists the steps and conditions a script may use)\n";
    return 2;
  }
  std::unique_ptr<frontend::SdlSystem> sdl;
  if (screenshots) {
    std::string error;
    sdl = frontend::SdlSystem::start(/*offscreen=*/true, error);
    std::error_code made;
    std::filesystem::create_directories(*screenshots, made);
    if (!sdl || made) {
      std::cerr << "cannot take screenshots: " << (made ? made.message() : error) << "\n";
      return 2;
    }
    options.screenshot = [dir = *screenshots](engine::Device& device, const std::string& name) {
      // A front-end for this one picture; the device's screen is given back as it was.
      const int width = device.screen().width, height = device.screen().height;
      std::string error;
      frontend::FrontEndOptions view;
      view.offscreen = true;
      auto frontEnd = frontend::DesktopFrontEnd::open(device, view, error);
      if (frontEnd) frontEnd->saveScreenshot(dir / (name + ".png"), error);
      frontEnd.reset();
      device.screen().width = width;
      device.screen().height = height;
      return error;
    };
  }
  const auto factory = probes ? engine::plainDeviceFactory(engine::testing::probeRegistry()) : app::gameDeviceFactory();
  for (const auto& path : scripts) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << path << ": cannot read\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    const auto result = engine::runScenario(text.str(), path, factory, assets, options);
    if (!result.passed) {
      std::cerr << result.message << "\n";
      return 1;
    }
    std::cout << path << ": passed\n";
  }
  return 0;
}
