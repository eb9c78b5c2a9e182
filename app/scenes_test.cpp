#include <gtest/gtest.h>

#include "app/game_device.h"
#include "engine/scene.h"
#include "online/match_session.h"
#include "platform/config.h"
#include "platform/testing/fake_cloud_storage.h"
#include "platform/testing/fake_http_client.h"
#include "platform/testing/fake_rewarded_ads.h"
#include "rounds/common/testing/recording_round_posts.h"

namespace quorvalle::app {
namespace {

// Every scene the game ships must build: its attributes known, its scripts registered, every
// handler its buttons call declared and every object its scripts need present. An assets folder
// without scenes (a wrong QUORVALLE_ASSETS, a moved folder) checked nothing and passed; it fails.
TEST(GameScenes, EverySceneFileLoads) {
  engine::DeviceSetup setup;
  setup.assetsDir = defaultAssetsDir();
  setup.scripts = gameScriptRegistry();
  setup.log = std::make_unique<RecordingLog>();
  engine::Device device(std::move(setup));
  device.provide<community::RoundPosts>(std::make_unique<rounds::testing::RecordingRoundPosts>());
  device.provide(std::make_unique<Config>());
  device.provide<HttpClient>(std::make_unique<FakeHttpClient>(device.mainThread()));
  device.provide<CloudStorage>(std::make_unique<FakeCloudStorage>(device.mainThread()));
  device.provide<RewardedAds>(std::make_unique<FakeRewardedAds>(device.mainThread()));
  device.provide(std::make_unique<online::MatchSession>(device));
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
  EXPECT_GT(scenes, 0) << "no scene files in " << (device.assetsDir() / "scenes");
}

// A scene whose script needs a service the device lacks fails to load and names the service, as
// it would name a missing object.
TEST(GameScenes, AMissingServiceFailsTheLoadWithItsName) {
  engine::DeviceSetup setup;
  setup.assetsDir = defaultAssetsDir();
  setup.scripts = gameScriptRegistry();
  setup.log = std::make_unique<RecordingLog>();
  engine::Device device(std::move(setup));
  for (const char* name : {"letters", "numbers", "conundrum", "wordmix"}) {
    try {
      engine::buildScene(device, device.scenes().sceneFile(name));
      ADD_FAILURE() << name << " loaded without the round posts";
    } catch (const engine::SceneError& e) {
      EXPECT_NE(std::string(e.what()).find("needs the service 'the round posts'"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace quorvalle::app
