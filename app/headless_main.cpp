// quorvalle-headless: plays scenario scripts against headless game devices.
//
//   quorvalle-headless [--assets DIR] [--engine-probes] SCRIPT...
//
// Exits 0 when every script passes; otherwise prints "file:line: ..." for the first unmet step of
// the failing script and exits 1 (2 for a usage error or an unreadable script).
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/game_device.h"
#include "engine/scenario.h"
#include "engine/testing/probe_scripts.h"

int main(int argc, char** argv) {
  using namespace quorvalle;
  std::filesystem::path assets = app::defaultAssetsDir();
  bool probes = false;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--assets" && i + 1 < argc) {
      assets = argv[++i];
    } else if (arg == "--engine-probes") {
      probes = true;  // the engine's own probe scenes, for checking the runner itself
    } else if (arg == "--help" || arg == "-h") {
      std::cout << "usage: quorvalle-headless [--assets DIR] [--engine-probes] SCRIPT...\n";
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "unknown option " << arg << "\n";
      return 2;
    } else {
      scripts.push_back(arg);
    }
  }
  if (scripts.empty()) {
    std::cerr << "usage: quorvalle-headless [--assets DIR] [--engine-probes] SCRIPT...\n";
    return 2;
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
    const auto result = engine::runScenario(text.str(), path, factory, assets);
    if (!result.passed) {
      std::cerr << result.message << "\n";
      return 1;
    }
    std::cout << path << ": passed\n";
  }
  return 0;
}
