#include <gtest/gtest.h>

#include "app/game_device.h"
#include "engine/scene.h"

namespace quorvalle::app {
namespace {

// Every scene the game ships must build: its attributes known, its scripts registered, every
// handler its buttons call declared and every object its scripts need present.
TEST(GameScenes, EverySceneFileLoads) {
  engine::DeviceSetup setup;
  setup.assetsDir = defaultAssetsDir();
  setup.scripts = gameScriptRegistry();
  setup.log = std::make_unique<RecordingLog>();
  engine::Device device(std::move(setup));
  int scenes = 0;
  for (auto& entry : std::filesystem::directory_iterator(device.assetsDir() / "scenes")) {
    if (entry.path().extension() != ".scene") continue;
    ++scenes;
    const auto name = entry.path().stem().string();
    try {
      engine::buildScene(device, device.scenes().sceneFile(name));
    } catch (const engine::SceneError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  if (scenes == 0) GTEST_SKIP() << "the game has no scene files yet";
}

}  // namespace
}  // namespace quorvalle::app
