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
//   players' entries. BM_RedisFetchAfterTodaysEntries posts an entry to each of today's days
//   before every fetch: a write drops the copies at, above and below it, so today's days are
//   read in plain commands and the closed days from their copies (each day is a read of its
//   own): 9.4-11.0 ms of the server's CPU and 30.7-33.0 ms for the player at load 7-21, against
//   14.6-17.2 ms and 27.5-29.4 ms with each challenge's and board's root read whole, in one run
//   taking turns (docs/redis.md "Kept copies").
//
// The Redis run needs a server: eval "$(scripts/ci-redis.sh start)" first; without it it is
// skipped with a message.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "bench/community_week.h"
#include "bench/signal_devices.h"
#include "community/community.h"
#include "community/community_test_support.h"
#include "community/formats.h"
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

// Today's day of each of the six daily challenges and of both combo boards takes one more
// entry, as the day's players post theirs between two menu starts.
void postTodaysEntries(testing::CommunityDevice& poster, int n) {
  const CommunityNodes& nodes = poster.community->nodes();
  const std::string name = "Latecomer" + std::to_string(n);
  for (Challenge kind : kDayGameChallenges)
    nodes.challengePlayer(kind, testing::kTestDay, name, "GB")
        .setValue(challengeGame(kind) == Game::letters
                      ? lettersResultLine("TEA", name, "GB")
                      : numbersResultLine(7, "75*4+100+9+6+2", "417", false, name, "GB"));
  for (bool advanced : {false, true})
    nodes.comboPlayer(advanced, testing::kTestDay, playerKey(name, "GB")).setValue(comboScoreValue(42));
  poster.device.settle();
}

// `entriesBetween`: before each fetch (neither timed nor counted in server_cpu_ms) today's days
// take one more entry each (postTodaysEntries).
void runFetch(benchmark::State& state, testing::SharedDatabase& database, bool onRedis,
              bool entriesBetween = false) {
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
  // The server's CPU time over the fetches: from before the first to after the last, or with
  // entries between them from before to after each one.
  double serverMs = 0;
  bool serverKnown = onRedis;
  const auto serverCpu = [&serverKnown] {
    const std::optional<double> ms = serverCpuMs();
    serverKnown = serverKnown && ms.has_value();
    return ms.value_or(0.0);
  };
  if (onRedis && !entriesBetween) serverMs -= serverCpu();
  const double ioBefore = otherThreadsCpuMs();
  int entries = 0;
  for (auto _ : state) {
    if (entriesBetween) {
      state.PauseTiming();
      postTodaysEntries(seeder, entries++);
      serverMs -= serverCpu();
      state.ResumeTiming();
    }
    if (!bench::fetchWeek(device, *culture, longestFrameMs)) {
      state.SkipWithError("the fetch did not deliver the seeded week");
      return;
    }
    if (entriesBetween) {
      state.PauseTiming();
      serverMs += serverCpu();
      state.ResumeTiming();
    }
  }
  state.counters["longest_frame_ms"] = longestFrameMs;
  if (onRedis) state.counters["io_thread_cpu_ms"] = (otherThreadsCpuMs() - ioBefore) / double(state.iterations());
  if (onRedis && !entriesBetween) serverMs += serverCpu();
  if (serverKnown) state.counters["server_cpu_ms"] = serverMs / double(state.iterations());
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

void redisFetch(benchmark::State& state, bool entriesBetweenFetches) {
  std::string why;
  const auto database = testing::SharedDatabase::redis(why);
  if (!database) {
    state.SkipWithError(("no Redis server: " + why).c_str());
    return;
  }
  runFetch(state, *database, true, entriesBetweenFetches);
}

void BM_RedisFetch(benchmark::State& state) { redisFetch(state, false); }

// The same on Redis with players posting to today's days between two fetches.
void BM_RedisFetchAfterTodaysEntries(benchmark::State& state) {
  redisFetch(state, true);
}

BENCHMARK(BM_EmbeddedFetch)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedisFetch)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedisFetchAfterTodaysEntries)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace quorvalle::community

BENCHMARK_MAIN();
