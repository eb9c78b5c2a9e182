// TestDevice: one game device for the tests of the menu's layer and of every layer above it: the
// game's scenes from assets/, every service a fake the test can steer (advertisements, online
// readiness, links, region, analytics, URL opener, HTTP, storage), an in-memory profile, an
// embedded tree database in memory that several devices can share (two players of a live match)
// and the community caches and layer over it. Time and randomness are fixed.
//
// Alone it has the menu's layer only: the scripts of core/, the lobby overlay as a stand-in that
// never opens (every scene carries it) and a recording match lobby. Each layer above adds its
// scripts and services through TestDeviceLayers (rounds/testing, online/testing, boards/testing);
// a scene of a layer the device lacks fails to load and the game stays where it is. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "engine/headless_driver.h"
#include "platform/config.h"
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

namespace quorvalle::core::testing {

class RecordingMatchLobby;

struct TestDeviceOptions {
  uint64_t seed = 1;
  std::string time = "2026-04-10T12:00:00Z";
  std::string region = "GB";
  Config config;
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

// What the layers above the menu's add to a test device: their scene scripts, and their services,
// provided in order once the menu layer's are there (a layer that leaves a service to the one
// below it checks Device::find first).
struct TestDeviceLayers {
  std::vector<std::function<void(engine::ScriptRegistry&)>> scripts;
  std::vector<std::function<void(engine::Device&)>> services;
};

// The game's assets folder: $QUORVALLE_ASSETS, else the source tree's.
std::filesystem::path testAssetsDir();

class TestDevice {
 public:
  explicit TestDevice(TestDeviceOptions options = {}, std::shared_ptr<EmbeddedTreeStore> store = nullptr,
                      TestDeviceLayers layers = {});
  virtual ~TestDevice();
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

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
  FakeHttpClient* http = nullptr;        // the online dictionary's requests (null with realHttp)
  FakeCloudStorage* storage = nullptr;   // the result pictures' uploads
  RecordingMatchLobby* lobby = nullptr;  // null when a layer above provides the match session

 private:
  std::unique_ptr<engine::Device> device_;
  std::unique_ptr<engine::HeadlessDriver> driver_;
};

// A test device of `Below` with one more layer above it: `add` appends the layer's scripts and
// services to those of the layers above (online/testing, boards/testing).
template <class Below, TestDeviceLayers (*add)(TestDeviceLayers)>
class WithLayer : public Below {
 public:
  explicit WithLayer(TestDeviceOptions options = {}, std::shared_ptr<EmbeddedTreeStore> store = nullptr,
                     TestDeviceLayers above = {})
      : Below(std::move(options), std::move(store), add(std::move(above))) {}
};

}  // namespace quorvalle::core::testing
