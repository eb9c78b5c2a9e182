// Menu starts beside live matches: how many of the menu's whole community fetches a second one
// Redis server takes while the live matches' signals keep their p99 under 5 ms, and the same on a
// Redis Cluster of three primaries, in one run.
//
//   MenuFetchBesideSignals/redis/R and /cluster/R   200 devices in 100 matches send 2,000 signal
//                  writes a second in all for 5 s (treedb_bench's paced run) while fetch devices
//                  start the menu's fetch of a full week (community_fetch_bench's) R times a second
//                  on a schedule of their own; a fetch whose turn comes while its device still
//                  fetches starts when that one ends, so fetches_per_s is what was made. R = 0 is
//                  the signals alone. Beside the signals' p50_ms, p99_ms and max_ms: fetch_p50_ms
//                  and fetch_p99_ms (the player's time of one fetch), server_cpu_ms_per_s (all of
//                  the servers' nodes, replicas included) and busiest_node_cpu_ms_per_s, and the
//                  load average as the run began (load_avg_1m). The figure is the highest R whose
//                  p99_ms stays under 5 — goal: known for one server, and the cluster's beside it.
//                  docs/redis.md ("One server and the cluster under load") keeps the figures.
//
// The week is seeded once per backend at the tree's top, as the game keeps it, so on the cluster
// its nodes lie on the slots of their own names. The servers are the benchmark's own (one Redis,
// and a cluster from scripts/local-cluster.sh, its ports from QUORVALLE_LOCAL_CLUSTER_PORT up);
// without redis-server the runs are skipped with a message. On a machine that also runs other
// work, the fetches' own processor time (the player's, some 100 ms each) competes with the
// signal devices' frames: the load average is kept as load_avg_1m.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/community_week.h"
#include "bench/signal_devices.h"
#include "community/community_test_support.h"
#include "platform/culture.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle::community {
namespace {

namespace signals = quorvalle::bench;
namespace week = quorvalle::community::bench;
using signals::SteadyClock;

constexpr int kSignalsPerSecond = 2000;
constexpr int kSignalPairs = 100;

// One backend of the benchmark's own, the week seeded on it: one Redis or the cluster.
class Backend : public testing::SharedDatabase {
 public:
  std::unique_ptr<TreeDatabase> connect(quorvalle::testing::TestDevice& device) override {
    return connect(device.queue, device.log, device.clock);
  }
  std::unique_ptr<TreeDatabase> connect(MainThreadQueue& queue, Log& log, const Clock& clock) const {
    if (cluster)
      return std::make_unique<RedisClusterTreeDatabase>(
          quorvalle::testing::redisClusterTestOptions(cluster->cluster(), cluster->cluster().game), queue, log, clock);
    return std::make_unique<RedisTreeDatabase>(quorvalle::testing::redisTestOptions(server->endpoint(), game), queue,
                                               log, clock);
  }
  const char* name() const override { return cluster ? "cluster" : "redis"; }

  signals::ServersCpu cpu() const {
    if (cluster) return signals::ServersCpu(cluster->cluster().nodes, cluster->cluster().admin);
    return signals::ServersCpu({server->endpoint()}, server->admin());
  }

  std::unique_ptr<quorvalle::testing::RedisServerProcess> server;
  RedisCredentials game;
  std::unique_ptr<quorvalle::testing::RedisClusterProcess> cluster;
};

const Player kPlayer{"Annabel", "GB", testing::kTestDay, std::nullopt};

// Starts the backend and seeds the week at the tree's top; nullptr with `why` set on failure.
std::unique_ptr<Backend> makeBackend(bool onCluster, std::string& why) {
  auto backend = std::make_unique<Backend>();
  if (onCluster) {
    backend->cluster = quorvalle::testing::RedisClusterProcess::launch(why);
    if (!backend->cluster) return nullptr;
  } else {
    // Nothing kept on disk, as the cluster's nodes: a write synced to disk would be timed too.
    backend->server = quorvalle::testing::RedisServerProcess::launch(why, "appendonly no\n");
    if (!backend->server) return nullptr;
    auto game = backend->server->setUpGameUser("quorvalle", why);
    if (!game) return nullptr;
    backend->game = *game;
  }
  testing::CommunityDevice seeder(*backend, "", kPlayer);
  if (!week::seedWeek(seeder)) {
    why = "seeding the week did not settle";
    return nullptr;
  }
  return backend;
}

// Each backend is made on the first run that needs it and kept for the program's run.
Backend* backend(bool onCluster, std::string& why) {
  static std::string failures[2];
  static std::unique_ptr<Backend> made[2];
  static bool tried[2] = {false, false};
  const int which = onCluster ? 1 : 0;
  if (!tried[which]) {
    tried[which] = true;
    made[which] = makeBackend(onCluster, failures[which]);
  }
  why = failures[which];
  return made[which].get();
}

// A fetch device: a player's client at the tree's top, with a culture of its own (a culture's
// collator is used by one thread).
struct Fetcher {
  explicit Fetcher(Backend& backend) : device(backend, "", kPlayer) {
    RecordingLog log;
    culture = IcuCulture::create("en_GB", log);
  }
  testing::CommunityDevice device;
  std::unique_ptr<IcuCulture> culture;
  std::vector<double> fetchMs;
  double longestFrameMs = 0;
  bool failed = false;
};

double percentile(std::vector<double>& values, double p) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[size_t(p * double(values.size() - 1))];
}

void BM_MenuFetchBesideSignals(benchmark::State& state, bool onCluster) {
  std::string why;
  Backend* b = backend(onCluster, why);
  if (!b) {
    state.SkipWithError(why.c_str());
    for (auto _ : state) {
    }
    return;
  }
  const int fetchesPerSecond = int(state.range(0));
  auto devices = signals::makePairs(
      [&](signals::BenchDevice& d) { return b->connect(d.queue, d.log, d.clock); },
      quorvalle::testing::uniqueKey("menuload"), kSignalPairs);
  // Enough fetch devices that each has about a second per fetch: the players' devices are many,
  // so the rate is the server's to keep up with, not one device's.
  std::vector<std::unique_ptr<Fetcher>> fetchers;
  for (int i = 0; fetchesPerSecond > 0 && i < fetchesPerSecond + 1; ++i)
    fetchers.push_back(std::make_unique<Fetcher>(*b));
  for (auto& f : fetchers) {
    if (!f->culture) {
      state.SkipWithError("no ICU culture");
      for (auto _ : state) {
      }
      return;
    }
    f->device.device.settle();
  }
  signals::Figures figures;
  double fetchSeconds = 0;
  state.counters["load_avg_1m"] = signals::loadAverage();
  signals::ServersCpu cpu = b->cpu();
  cpu.start();
  const auto start = SteadyClock::now() + std::chrono::milliseconds(200);
  for (auto _ : state) {
    // Fetch n is due at start + n / R, made by fetch device n mod K.
    std::vector<std::thread> threads;
    for (size_t k = 0; k < fetchers.size(); ++k) {
      threads.emplace_back([&, k] {
        Fetcher& f = *fetchers[k];
        const int64_t total = int64_t(fetchesPerSecond) * signals::kRunFor.count();
        for (int64_t n = int64_t(k); n < total && !f.failed; n += int64_t(fetchers.size())) {
          std::this_thread::sleep_until(start + std::chrono::nanoseconds(n * 1'000'000'000LL / fetchesPerSecond));
          const auto began = SteadyClock::now();
          f.failed = !week::fetchWeek(f.device, *f.culture, f.longestFrameMs);
          f.fetchMs.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - began).count());
        }
      });
    }
    figures = signals::play(devices, false, kSignalsPerSecond, start);
    for (auto& t : threads) t.join();
    fetchSeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  }
  cpu.stop(state);
  signals::detachAll(devices);
  std::vector<double> fetchMs;
  double longestFrameMs = 0;
  for (auto& f : fetchers) {
    if (f->failed) state.SkipWithError("a fetch did not deliver the seeded week");
    fetchMs.insert(fetchMs.end(), f->fetchMs.begin(), f->fetchMs.end());
    longestFrameMs = std::max(longestFrameMs, f->longestFrameMs);
  }
  signals::report(state, figures, false);
  state.counters["fetches_per_s"] = fetchSeconds > 0 ? double(fetchMs.size()) / fetchSeconds : 0;
  state.counters["fetch_p50_ms"] = percentile(fetchMs, 0.5);
  state.counters["fetch_p99_ms"] = percentile(fetchMs, 0.99);
  state.counters["longest_frame_ms"] = longestFrameMs;
}

BENCHMARK_CAPTURE(BM_MenuFetchBesideSignals, redis, false)
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(7)->Arg(10)->Arg(15)->Arg(20)->Arg(30)->Arg(40)->Arg(60)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MenuFetchBesideSignals, cluster, true)
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(7)->Arg(10)->Arg(15)->Arg(20)->Arg(30)->Arg(40)->Arg(60)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvalle::community

BENCHMARK_MAIN();
