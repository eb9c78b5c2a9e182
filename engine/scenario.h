// Scenario runner: plays a plain-text script of steps against one or more headless devices and
// stops at the first unmet expectation with "file:line: what was expected, what was found".
// This is how anyone reproduces a bug. The format is documented in the README ("Scenarios").
// The application supplies the factory that builds a game device; the runner knows no game.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/device.h"

namespace quorvalle::engine {

struct ScenarioDeviceOptions {
  std::string name;                 // as the script calls it
  std::filesystem::path dataDir;    // a fresh temporary folder unless the script gives data=
  UtcTime time;                     // the device's clock starts here (time=, default now)
  uint64_t seed = 1;                // seed=
  std::filesystem::path assetsDir;  // assets=, default the game's assets folder
  std::string db;                   // db=, passed through to the factory
  std::string region;               // region=, the device's two-letter region (empty: its locale's)
};

struct ScenarioDevice {
  std::unique_ptr<Device> device;
  ManualClock* clock = nullptr;  // owned by the device
};

using ScenarioDeviceFactory = std::function<ScenarioDevice(const ScenarioDeviceOptions&)>;

struct ScenarioResult {
  bool passed = false;
  int line = 0;         // the failing line, 0 when passed
  std::string message;  // "path:line: ..." when failed
};

ScenarioResult runScenario(std::string_view script, const std::string& path,
                           const ScenarioDeviceFactory& factory,
                           const std::filesystem::path& defaultAssets);

// A device as the runner's steps expect it: the options' folders and seed, a ManualClock at the
// options' time and a RecordingLog (so `expect log` works). Factories add their services to it.
ScenarioDevice makeScenarioDevice(const ScenarioDeviceOptions& options,
                                  std::shared_ptr<const ScriptRegistry> scripts);

// The runner's own factory for engine-only devices: a ManualClock, a RecordingLog, a
// MemoryPreferenceStore and the given scripts.
ScenarioDeviceFactory plainDeviceFactory(std::shared_ptr<const ScriptRegistry> scripts);

}  // namespace quorvalle::engine
