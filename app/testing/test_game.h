// TestGame: one game device for tests — the game's scenes and scripts from assets/, every
// service a fake the test can steer (advertisements, online readiness, links, region, analytics,
// URL opener), an in-memory profile, an embedded tree database in memory that several TestGames
// can share (two players of a live match) and the community caches and layer over it. Time and
// randomness are fixed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/shared_state.h"
#include "engine/headless_driver.h"
#include "platform/analytics.h"
#include "platform/config.h"
#include "platform/deep_links.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "platform/region.h"
#include "platform/rewarded_ads.h"
#include "platform/testing/fake_analytics.h"
#include "platform/testing/fake_cloud_storage.h"
#include "platform/testing/fake_deep_links.h"
#include "platform/testing/fake_http_client.h"
#include "platform/testing/fake_online_services.h"
#include "platform/testing/fake_preference_store.h"
#include "platform/testing/fake_region.h"
#include "platform/testing/fake_rewarded_ads.h"
#include "platform/testing/fake_url_opener.h"
#include "platform/treedb/embedded_tree_database.h"
#include "platform/url_opener.h"

namespace quorvalle::rounds::testing {
class RecordingRoundHandOff;
}

namespace quorvalle::app {
class CommunityRoundHandOff;
}

namespace quorvalle::app::testing {

struct TestGameOptions {
  uint64_t seed = 1;
  std::string time = "2026-04-10T12:00:00Z";
  std::string region = "GB";
  Config config;
  // The game's own hand-off over the community layer instead of the recording one.
  bool communityHandOff = false;
  // Another tree database than the embedded one (a Redis server), made with the device's queue,
  // log and clock; and the node the community data hangs from ("" = the root), so tests sharing
  // one server keep apart.
  std::function<std::unique_ptr<TreeDatabase>(MainThreadQueue&, Log&, const Clock&)> database;
  std::string communityBase;
  // The game's own HTTP client (libcurl) instead of the fake, for a stand-in server on this machine.
  bool realHttp = false;
  // A profile that can refuse writes (a full disk), as `fakePrefs`; `prefs` is then null.
  bool refusablePreferences = false;
};

class TestGame {
 public:
  explicit TestGame(TestGameOptions options = {}, std::shared_ptr<EmbeddedTreeStore> store = nullptr);
  ~TestGame();

  // Loads the first scene (the menu unless told) and runs two frames: its start step has run and
  // the fakes' answers to it (the readiness check) have arrived.
  bool boot(const std::string& scene = "menu");

  engine::Device& device() { return *device_; }
  engine::HeadlessDriver& driver() { return *driver_; }
  core::SharedState& state();

  // Presses, failing the test with the reason when a tap would not reach the button.
  void press(const std::string& name);
  std::string text(const std::string& name);
  bool visible(const std::string& name) { return driver_->visible(name); }

  std::shared_ptr<EmbeddedTreeStore> store;
  ManualClock* clock = nullptr;
  RecordingLog* log = nullptr;
  MemoryPreferenceStore* prefs = nullptr;
  FakePreferenceStore* fakePrefs = nullptr;  // with refusablePreferences instead of prefs
  FakeRewardedAds* ads = nullptr;
  FakeOnlineServices* online = nullptr;
  FakeAnalytics* analytics = nullptr;
  FakeDeepLinks* links = nullptr;
  FakeRegion* region = nullptr;
  FakeUrlOpener* urls = nullptr;
  FakeHttpClient* http = nullptr;  // the online dictionary's requests (null with realHttp)
  FakeCloudStorage* storage = nullptr;                        // the result pictures' uploads
  rounds::testing::RecordingRoundHandOff* handOff = nullptr;  // what the rounds handed on
  CommunityRoundHandOff* communityHandOff = nullptr;          // with communityHandOff instead

 private:
  std::unique_ptr<engine::Device> device_;
  std::unique_ptr<engine::HeadlessDriver> driver_;
};

}  // namespace quorvalle::app::testing
