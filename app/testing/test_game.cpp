#include "app/testing/test_game.h"

#include <gtest/gtest.h>

#include "app/community_round_hand_off.h"
#include "app/game_device.h"
#include "community/caches.h"
#include "community/community.h"
#include "core/game_start.h"
#include "platform/cloud_storage.h"
#include "platform/culture.h"
#include "platform/http_client.h"
#include "platform/testing/fake_analytics.h"
#include "platform/testing/fake_cloud_storage.h"
#include "platform/testing/fake_deep_links.h"
#include "platform/testing/fake_http_client.h"
#include "platform/testing/fake_online_services.h"
#include "platform/testing/fake_region.h"
#include "platform/testing/fake_rewarded_ads.h"
#include "platform/testing/fake_url_opener.h"
#include "online/match_session.h"
#include "rounds/common/testing/recording_round_hand_off.h"

namespace quorvalle::app::testing {

TestGame::TestGame(TestGameOptions o, std::shared_ptr<EmbeddedTreeStore> sharedStore)
    : store(sharedStore ? std::move(sharedStore) : std::make_shared<EmbeddedTreeStore>()) {
  engine::DeviceSetup setup;
  setup.assetsDir = defaultAssetsDir();
  setup.seed = o.seed;
  setup.scripts = gameScriptRegistry();
  auto c = std::make_unique<ManualClock>(*parseUtcTime(o.time));
  clock = c.get();
  setup.clock = std::move(c);
  auto l = std::make_unique<RecordingLog>();
  log = l.get();
  setup.log = std::move(l);
  device_ = std::make_unique<engine::Device>(std::move(setup));
  auto& d = *device_;
  auto& queue = d.mainThread();
  d.provide(std::make_unique<Config>(std::move(o.config)));
  d.provide(std::make_unique<core::SharedState>());
  d.provide<core::MatchLobby>(d.provide(std::make_unique<online::MatchSession>(d)));
  if (o.refusablePreferences)
    fakePrefs = &static_cast<FakePreferenceStore&>(d.provide<PreferenceStore>(std::make_unique<FakePreferenceStore>()));
  else
    prefs = &static_cast<MemoryPreferenceStore&>(d.provide<PreferenceStore>(std::make_unique<MemoryPreferenceStore>()));
  d.provide<Culture>(std::make_unique<ByteOrderCulture>());
  region = &static_cast<FakeRegion&>(d.provide<Region>(std::make_unique<FakeRegion>(o.region)));
  if (o.database)
    d.provide<TreeDatabase>(o.database(queue, *log, *clock));
  else
    d.provide<TreeDatabase>(std::make_unique<EmbeddedTreeDatabase>(*store, queue, *log, *clock));
  // The community data over the same database, as the game composes it.
  auto& state = d.get<core::SharedState>();
  auto& caches = d.provide(std::make_unique<community::Caches>());
  const DatabaseReference base = o.communityBase.empty() ? d.get<TreeDatabase>().root()
                                                         : d.get<TreeDatabase>().root().child(o.communityBase);
  d.provide(std::make_unique<community::Community>(
      community::CommunityServices{base, d.get<Culture>(), *clock, *log, queue,
                                   d.get<Config>().game.administratorName},
      caches, [&state] {
        return community::Player{state.displayname.value_or("Anon"), state.localeVal.value_or(""), state.dayOfYear,
                                 state.postedGamePlayed()};
      }));
  auto services = std::make_unique<FakeOnlineServices>(queue);
  online = services.get();
  d.provide<Reachability>(*online);
  d.provide<ReadinessCheck>(*online);
  d.provide(std::move(services));
  ads = &static_cast<FakeRewardedAds&>(d.provide<RewardedAds>(std::make_unique<FakeRewardedAds>(queue)));
  analytics = &static_cast<FakeAnalytics&>(d.provide<Analytics>(std::make_unique<FakeAnalytics>()));
  links = &static_cast<FakeDeepLinks&>(d.provide<DeepLinks>(std::make_unique<FakeDeepLinks>(queue, d.get<Config>().invitation)));
  urls = &static_cast<FakeUrlOpener&>(d.provide<UrlOpener>(std::make_unique<FakeUrlOpener>()));
  if (o.realHttp)
    d.provide<HttpClient>(std::make_unique<CurlHttpClient>(queue, *log));
  else
    http =
        &static_cast<FakeHttpClient&>(d.provide<HttpClient>(std::make_unique<FakeHttpClient>(queue)));
  storage = &static_cast<FakeCloudStorage&>(
      d.provide<CloudStorage>(std::make_unique<FakeCloudStorage>(queue)));
  if (o.communityHandOff)
    communityHandOff = &static_cast<CommunityRoundHandOff&>(
        d.provide<rounds::RoundHandOff>(std::make_unique<CommunityRoundHandOff>(d)));
  else
    handOff = &static_cast<rounds::testing::RecordingRoundHandOff&>(
        d.provide<rounds::RoundHandOff>(std::make_unique<rounds::testing::RecordingRoundHandOff>()));
  core::addGameStart(d);
  driver_ = std::make_unique<engine::HeadlessDriver>(d, clock);
}

TestGame::~TestGame() = default;

bool TestGame::boot(const std::string& scene) {
  if (!device_->boot(scene)) return false;
  driver_->frames(2);  // the start step, then the answers of the services it asked
  return true;
}

core::SharedState& TestGame::state() { return device_->get<core::SharedState>(); }

void TestGame::press(const std::string& name) {
  const std::string why = driver_->press(name);
  if (!why.empty()) ADD_FAILURE() << "cannot press " << name << ": " << why;
}

std::string TestGame::text(const std::string& name) {
  auto t = driver_->text(name);
  if (!t) ADD_FAILURE() << "no text named " << name;
  return t.value_or("");
}

}  // namespace quorvalle::app::testing
