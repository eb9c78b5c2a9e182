/*
 * Assembles a device in one constructor: scripts first, then the device, then its services, where
 * later ones can look up those provided before them. The device owns these objects, so the raw
 * pointers a test steers them by are good no longer than the device. After boot, press and text go
 * through the headless driver and report failures to gtest.
 */
#include "core/testing/test_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "community/caches.h"
#include "community/community.h"
#include "core/core_scripts.h"
#include "core/game_start.h"
#include "core/testing/recording_match_lobby.h"
#include "platform/cloud_storage.h"
#include "platform/culture.h"
#include "platform/http_client.h"

namespace quorvalle::core::testing {

namespace {

// The lobby overlay every scene names, for a device without online play: it declares the
// overlay's buttons and never opens (the lobby panel keeps the scene file's look).
class ClosedLobbyOverlay : public engine::Script {
 public:
  void bind(engine::Binder& b) override {
    for (const char* h : {"multiPlayerClicked", "exitMultiplayerAlert", "getLivePlayers", "removeMeFromQueue",
                          "inviteFriends", "inviteFriendsByEmail", "StartMatch", "exitMultiplayerinLobby",
                          "exitLobby"})
      b.handler(h, [] {});
  }
};

}  // namespace

std::filesystem::path testAssetsDir() {
  // A variable that is set but empty still wins and gives an empty path.
  if (const char* env = std::getenv("QUORVALLE_ASSETS")) return env;
  return std::filesystem::path(QUORVALLE_SOURCE_DIR) / "assets";
}

TestDevice::TestDevice(TestDeviceOptions o, std::shared_ptr<EmbeddedTreeStore> sharedStore, TestDeviceLayers layers)
    : store(sharedStore ? std::move(sharedStore) : std::make_shared<EmbeddedTreeStore>()) {
  auto scripts = std::make_shared<engine::ScriptRegistry>();
  registerCoreScripts(*scripts);
  for (auto& add : layers.scripts) add(*scripts);
  // Checked after the layers have added theirs, so a layer's own lobbyOverlay takes precedence.
  if (!scripts->has("lobbyOverlay")) scripts->add<ClosedLobbyOverlay>("lobbyOverlay");
  engine::DeviceSetup setup;
  setup.assetsDir = testAssetsDir();
  setup.seed = o.seed;
  setup.scripts = std::move(scripts);
  // The raw pointer is taken before ownership moves into setup, as for the log below.
  auto c = std::make_unique<ManualClock>(*parseUtcTime(o.time));
  clock = c.get();
  setup.clock = std::move(c);
  auto l = std::make_unique<RecordingLog>();
  log = l.get();
  setup.log = std::move(l);
  device_ = std::make_unique<engine::Device>(std::move(setup));
  auto& d = *device_;
  auto& queue = d.mainThread();
  // Moves o.config away, so code further down reads the configuration from the device.
  d.provide(std::make_unique<Config>(std::move(o.config)));
  d.provide(std::make_unique<SharedState>());
  // Registered under the interface type, by which lookups find it; the cast back recovers the
  // concrete type for the test.
  if (o.refusablePreferences)
    fakePrefs = &static_cast<FakePreferenceStore&>(d.provide<PreferenceStore>(std::make_unique<FakePreferenceStore>()));
  else
    prefs = &static_cast<MemoryPreferenceStore&>(d.provide<PreferenceStore>(std::make_unique<MemoryPreferenceStore>()));
  d.provide<Culture>(std::make_unique<ByteOrderCulture>());
  region = &static_cast<FakeRegion&>(d.provide<Region>(std::make_unique<FakeRegion>(o.region)));
  // store is declared before device_, so it is destroyed after the device and its database.
  if (o.database)
    d.provide<TreeDatabase>(o.database(queue, *log, *clock));
  else
    d.provide<TreeDatabase>(std::make_unique<EmbeddedTreeDatabase>(*store, queue, *log, *clock));
  // The community data over the same database, as the game composes it.
  auto& state = d.get<SharedState>();
  auto& caches = d.provide(std::make_unique<community::Caches>());
  const DatabaseReference base = o.communityBase.empty() ? d.get<TreeDatabase>().root()
                                                         : d.get<TreeDatabase>().root().child(o.communityBase);
  // The callbacks refer to the SharedState, which was provided earlier and so outlives the
  // community object: services are destroyed last provided first.
  d.provide(std::make_unique<community::Community>(
      community::CommunityServices{base, d.get<Culture>(), *clock, *log, queue,
                                   d.get<Config>().game.administratorName,
                                   [&d] { d.events().raise(community::kCachesFilled); }},
      caches, [&state] {
        // Built anew on each call, so a name or locale set later is picked up; with neither set
        // the player is Anon with an empty locale.
        return community::Player{state.displayname.value_or("Anon"), state.localeVal.value_or(""), state.dayOfYear,
                                 state.postedGamePlayed()};
      }));
  // One object answers for three types: the first two registrations borrow it and the last hands
  // over ownership, so it is destroyed once.
  auto services = std::make_unique<FakeOnlineServices>(queue);
  online = services.get();
  d.provide<Reachability>(*online);
  d.provide<ReadinessCheck>(*online);
  d.provide(std::move(services));
  ads = &static_cast<FakeRewardedAds&>(d.provide<RewardedAds>(std::make_unique<FakeRewardedAds>(queue)));
  analytics = &static_cast<FakeAnalytics&>(d.provide<Analytics>(std::make_unique<FakeAnalytics>()));
  links = &static_cast<FakeDeepLinks&>(
      d.provide<DeepLinks>(std::make_unique<FakeDeepLinks>(queue, d.get<Config>().invitation)));
  urls = &static_cast<FakeUrlOpener&>(d.provide<UrlOpener>(std::make_unique<FakeUrlOpener>()));
  if (o.realHttp)
    d.provide<HttpClient>(std::make_unique<CurlHttpClient>(queue, *log));
  else
    http = &static_cast<FakeHttpClient&>(d.provide<HttpClient>(std::make_unique<FakeHttpClient>(queue)));
  storage = &static_cast<FakeCloudStorage&>(d.provide<CloudStorage>(std::make_unique<FakeCloudStorage>(queue)));
  // Comes after the menu's services so that layers can look them up, and before the lobby check so
  // that a layer's own MatchLobby is kept.
  for (auto& provide : layers.services) provide(d);
  if (!d.find<MatchLobby>())
    lobby = &static_cast<RecordingMatchLobby&>(d.provide<MatchLobby>(std::make_unique<RecordingMatchLobby>()));
  addGameStart(d);
  driver_ = std::make_unique<engine::HeadlessDriver>(d, clock);
}

TestDevice::~TestDevice() = default;

bool TestDevice::boot(const std::string& scene) {
  if (!device_->boot(scene)) return false;
  driver_->frames(2);  // the start step, then the answers of the services it asked
  return true;
}

SharedState& TestDevice::state() { return device_->get<SharedState>(); }

// An empty reason means the press went through. ADD_FAILURE does not end the test, so execution
// continues after a failed press.
void TestDevice::press(const std::string& name) {
  const std::string why = driver_->press(name);
  if (!why.empty()) ADD_FAILURE() << "cannot press " << name << ": " << why;
}

// A missing text fails the test but still returns an empty string, so the caller goes on.
std::string TestDevice::text(const std::string& name) {
  auto t = driver_->text(name);
  if (!t) ADD_FAILURE() << "no text named " << name;
  return t.value_or("");
}

}  // namespace quorvalle::core::testing
