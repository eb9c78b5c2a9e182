// Live-match signals for the benchmarks: devices in pairs, each pair on a match node of its own,
// every device watching its partner's signal with a value-changed listener. A run is paced (writes
// issued at a set rate in all) or ping-pong (each signal answered by the partner at once: the
// most the backend carries); it measures the writes per second and how long a signal takes from
// the writer's set to the partner's listener, on the partner's main thread, drained by a few
// frame threads. Used by treedb_bench and menu_fetch_load_bench.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/treedb/redis_connection.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle::bench {

using SteadyClock = std::chrono::steady_clock;
inline constexpr auto kRunFor = std::chrono::seconds(5);

int64_t nowNs();

// Counts the warnings and errors a device logged.
class CountingLog final : public Log {
 public:
  void write(LogLevel level, std::string_view) override {
    if (level >= LogLevel::kWarning) problems.fetch_add(1);
  }
  std::atomic<int> problems{0};
};

struct BenchDevice {
  MainThreadQueue queue;
  CountingLog log;
  SystemClock clock;
  std::unique_ptr<TreeDatabase> db;
  DatabaseReference mySignal;
  ListenerHandle partnerSignal;
  std::vector<int64_t> latenciesNs;  // touched only by the frame thread that drains this device
  std::atomic<bool> answer{false};   // ping-pong: answer each partner signal at once
  bool measuring = false;
};

using Connect = std::function<std::unique_ptr<TreeDatabase>(BenchDevice&)>;

// Latencies from the writer's set to the partner's listener, as one process measured them.
struct Figures {
  std::vector<int64_t> latenciesNs;
  int64_t issued = 0;
  int64_t problems = 0;
  double seconds = 0;
};

// `d` writes `mine` and hears the partner at `partners`: each signal's latency goes to its list.
void watchPartner(BenchDevice& d, DatabaseReference mine, const DatabaseReference& partners);

// `pairs` pairs of devices made by `connect`, pair N on the match node `match`_N, settled.
std::vector<std::unique_ptr<BenchDevice>> makePairs(const Connect& connect, const std::string& match, int pairs);

// The devices play from `start`: ping-pong, or writes paced at `writesPerSecond` for kRunFor;
// a few frame threads drain their queues meanwhile. Then everything settles and is gathered.
Figures play(std::vector<std::unique_ptr<BenchDevice>>& devices, bool pingPong, int writesPerSecond,
             SteadyClock::time_point start);

// The machine's load average over the last minute, as the kernel counts it.
double loadAverage();

// The signals' percentile `p` (0 to 1) in milliseconds; sorts the latencies.
double percentileMs(Figures& figures, double p);

// writes_per_s, delivered, lost, p50_ms, p99_ms, max_ms and log_problems.
void report(benchmark::State& state, Figures& figures, bool pingPong);

// The CPU time a Redis server has used so far (user and system, all its threads) in milliseconds,
// from INFO cpu asked as `admin`; empty when it can't be asked.
std::optional<double> redisCpuMs(const RedisEndpoint& server, const RedisCredentials& admin);

// The processor time of a backend's Redis nodes (one server, or every node of a cluster, replicas
// included) over a run: start() before it, stop() after; then server_cpu_ms_per_s (all the
// nodes) and busiest_node_cpu_ms_per_s (the one that worked most: near 1,000 it is saturated, a
// Redis runs the commands on one thread) go to `state`, unless a node could not tell.
class ServersCpu {
 public:
  ServersCpu(std::vector<RedisEndpoint> nodes, RedisCredentials admin)
      : nodes_(std::move(nodes)), admin_(std::move(admin)) {}
  void start();
  void stop(benchmark::State& state);

 private:
  std::optional<std::vector<double>> read() const;
  std::vector<RedisEndpoint> nodes_;
  RedisCredentials admin_;
  std::optional<std::vector<double>> before_;
  SteadyClock::time_point startedAt_;
};

// Ends every listener, so the devices can go.
void detachAll(std::vector<std::unique_ptr<BenchDevice>>& devices);

}  // namespace quorvalle::bench
