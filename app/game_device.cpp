#include "app/game_device.h"

#include <cstdlib>

#include "platform/preference_store.h"

namespace quorvalle::app {

std::shared_ptr<engine::ScriptRegistry> gameScriptRegistry() {
  auto registry = std::make_shared<engine::ScriptRegistry>();
  return registry;
}

std::filesystem::path defaultAssetsDir() {
  if (const char* env = std::getenv("QUORVALLE_ASSETS")) return env;
  return std::filesystem::path(QUORVALLE_SOURCE_DIR) / "assets";
}

engine::ScenarioDeviceFactory gameDeviceFactory() {
  auto scripts = gameScriptRegistry();
  return [scripts](const engine::ScenarioDeviceOptions& o) {
    engine::DeviceSetup setup;
    setup.assetsDir = o.assetsDir;
    setup.dataDir = o.dataDir;
    setup.seed = o.seed;
    setup.scripts = scripts;
    auto clock = std::make_unique<FakeClock>(o.time);
    FakeClock* clockPtr = clock.get();
    setup.clock = std::move(clock);
    setup.log = std::make_unique<RecordingLog>();
    engine::ScenarioDevice d;
    d.device = std::make_unique<engine::Device>(std::move(setup));
    d.device->provide<PreferenceStore>(std::make_unique<MemoryPreferenceStore>());
    d.clock = clockPtr;
    return d;
  };
}

}  // namespace quorvalle::app
