// The menu's whole community fetch over a full week: seven days of every daily challenge with 500
// players each, both combo boards with 500 players a day, today's badges and percentages, three
// halls of fame, and 50 posted games of each kind with 100 players each. One iteration is one
// fetch from the first read issued to the last continuation run (weekly bests included), on the
// device's main thread, ranking by the game's ICU culture.
//
//   goal: under 50 ms on the embedded store, under 200 ms on a local Redis; and no frame (one
//   drain of the main-thread queue) longer than 16 ms — reported as the counter longest_frame_ms.
//
// The Redis run needs a server: eval "$(scripts/ci-redis.sh start)" first; without it it is
// skipped with a message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "community/community.h"
#include "community/community_test_support.h"

namespace quorvalle::community {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kPlayers = 500;
constexpr int kGames = 50;
constexpr int kGamePlayers = 100;

void runFetch(benchmark::State& state, testing::SharedDatabase& database) {
  const std::string base = quorvalle::testing::uniqueKey("fetchbench");
  Player player{"Annabel", "GB", testing::kTestDay, std::nullopt};
  testing::CommunityDevice seeder(database, base, player);
  if (!testing::seedFullWeek(seeder, kPlayers, kGames, kGamePlayers)) {
    state.SkipWithError("seeding did not settle");
    return;
  }
  testing::CommunityDevice device(database, base, player);
  RecordingLog log;
  const std::unique_ptr<IcuCulture> culture = IcuCulture::create("en_GB", log);
  if (!culture) {
    state.SkipWithError("no ICU culture");
    return;
  }
  double longestFrameMs = 0;
  for (auto _ : state) {
    Caches caches;
    Community community(CommunityServices{device.device.db->reference(base), *culture, device.clock,
                                          device.device.log, device.device.queue, std::nullopt},
                        caches, [&] { return player; });
    community.writePlaceholders();
    community.startUpFetch();
    while (community.pendingReads() > 0) {
      const auto start = SteadyClock::now();
      device.device.queue.drain();
      const double ms =
          std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
      longestFrameMs = std::max(longestFrameMs, ms);
      if (community.pendingReads() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    benchmark::DoNotOptimize(caches.letterChallengeData);
    if (caches.letterData->size() != size_t(kGames) ||
        caches.comboData[6]->size() != size_t(kPlayers)) {
      state.SkipWithError("the fetch did not deliver the seeded week");
      return;
    }
  }
  state.counters["longest_frame_ms"] = longestFrameMs;
}

void BM_EmbeddedFetch(benchmark::State& state) {
  const auto database = testing::SharedDatabase::embedded();
  runFetch(state, *database);
}

void BM_RedisFetch(benchmark::State& state) {
  std::string why;
  const auto database = testing::SharedDatabase::redis(why);
  if (!database) {
    state.SkipWithError(("no Redis server: " + why).c_str());
    return;
  }
  runFetch(state, *database);
}

BENCHMARK(BM_EmbeddedFetch)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedisFetch)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace quorvalle::community

BENCHMARK_MAIN();
