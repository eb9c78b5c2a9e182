// The menu's whole community fetch over a full week: seven days of every daily challenge with 500
// players each, both combo boards with 500 players a day, today's badges and percentages, three
// halls of fame, and 50 posted games of each kind with 100 players each. One iteration is one
// fetch from the first read issued to the last continuation run (weekly bests included), on the
// device's main thread, ranking by the game's ICU culture.
//
//   goal: under 50 ms on the embedded store, under 40 ms on a local Redis with under 15 ms of the
//   server's CPU time per fetch (the counter server_cpu_ms: the server's user and system time over
//   the timed fetches, from INFO cpu as the admin); and no frame (one drain of the main-thread
//   queue) longer than 16 ms — reported as the counter longest_frame_ms.
//
//   measured (one local server, a shared machine whose other builds and tests set the load;
//   docs/redis.md "Kept copies"), release build, before and after in one run at load ~4-5: the
//   server's library keeping copies of the nodes read again unchanged, 19.9-20.0 ms for the player
//   and 4.4-5.2 ms of the server's CPU, against 27.5-31.0 ms and 18.9-19.0 ms reading in plain
//   commands (the library before, which this client still speaks); at load ~35-48 27.3-36.7 ms
//   and 5.3-5.7 ms, against 35.0-53.2 ms and 21.8-23.1 ms; the embedded store 12-26 ms.
//   Every fetch but the first two of a run reads the week unchanged, as menus do between two
//   players' entries: a write to a node drops its copies (in the game each challenge's days are
//   one top-level node, so a write to today's board drops the copy of its week until two more
//   reads), which this bench does not measure.
//
// The Redis run needs a server: eval "$(scripts/ci-redis.sh start)" first; without it it is
// skipped with a message.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "bench/community_week.h"
#include "bench/signal_devices.h"
#include "community/community.h"
#include "community/community_test_support.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle::community {
namespace {

// The Redis test server's CPU time so far (user and system, all its threads), in milliseconds;
// empty when its admin can't ask.
std::optional<double> serverCpuMs() {
  std::string why;
  const auto server = quorvalle::testing::redisTestServer(why);
  if (!server) return std::nullopt;
  return quorvalle::bench::redisCpuMs(server->endpoint, server->admin);
}

// The CPU time of the process's threads other than this one, in milliseconds: during a fetch, the
// database's I/O thread building the trees (the seeding device's sits idle).
double otherThreadsCpuMs() {
  timespec process{}, self{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &self);
  const auto ms = [](const timespec& t) { return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6; };
  return ms(process) - ms(self);
}

void runFetch(benchmark::State& state, testing::SharedDatabase& database, bool onRedis) {
  const std::string base = quorvalle::testing::uniqueKey("fetchbench");
  Player player{"Annabel", "GB", testing::kTestDay, std::nullopt};
  testing::CommunityDevice seeder(database, base, player);
  if (!bench::seedWeek(seeder)) {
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
  const std::optional<double> cpuBefore = onRedis ? serverCpuMs() : std::nullopt;
  const double ioBefore = otherThreadsCpuMs();
  for (auto _ : state) {
    if (!bench::fetchWeek(device, *culture, longestFrameMs)) {
      state.SkipWithError("the fetch did not deliver the seeded week");
      return;
    }
  }
  state.counters["longest_frame_ms"] = longestFrameMs;
  if (onRedis) state.counters["io_thread_cpu_ms"] = (otherThreadsCpuMs() - ioBefore) / double(state.iterations());
  if (cpuBefore) {
    if (const std::optional<double> cpuAfter = serverCpuMs())
      state.counters["server_cpu_ms"] = (*cpuAfter - *cpuBefore) / double(state.iterations());
  }
  // The seeded week goes again, so repeated runs do not fill the test server up to its memory cap
  // (bench/redis_settings.sh keeps it, to weigh the server's memory with a week in it).
  if (!std::getenv("QUORVALLE_BENCH_KEEP_WEEK")) {
    seeder.device.db->reference(base).removeValue();
    seeder.device.settle();
  }
}

void BM_EmbeddedFetch(benchmark::State& state) {
  const auto database = testing::SharedDatabase::embedded();
  runFetch(state, *database, false);
}

void BM_RedisFetch(benchmark::State& state) {
  std::string why;
  const auto database = testing::SharedDatabase::redis(why);
  if (!database) {
    state.SkipWithError(("no Redis server: " + why).c_str());
    return;
  }
  runFetch(state, *database, true);
}

BENCHMARK(BM_EmbeddedFetch)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedisFetch)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace quorvalle::community

BENCHMARK_MAIN();
