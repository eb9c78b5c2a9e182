// Live-match signals at scale: 200 devices in 100 pairs, each pair on its own match node, every
// device watching its partner's signal with a value-changed listener. Measures how many writes
// per second go through and how long a signal takes from the writer's set to the partner's
// listener (on the partner's main thread, drained by a few frame threads).
//
//   paced/2000   writes issued at 2,000 per second in all (10 per device) — goal: p99 < 5 ms
//   pingpong     each pair answers every signal at once: the most the backend carries
//
// The Redis runs need a server: eval "$(scripts/ci-redis.sh start)" first; without it they are
// skipped with a message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <thread>

#include "platform/treedb/embedded_tree_database.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kPairs = 100;
constexpr int kFrameThreads = 4;
constexpr auto kRunFor = std::chrono::seconds(5);

int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count(); }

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

void runExchange(benchmark::State& state, const Connect& connect, bool pingPong, int writesPerSecond) {
  std::vector<std::unique_ptr<BenchDevice>> devices;
  const std::string run = testing::uniqueKey("bench");
  for (int pair = 0; pair < kPairs; ++pair) {
    for (int role = 0; role < 2; ++role) {
      auto d = std::make_unique<BenchDevice>();
      d->db = connect(*d);
      const std::string match = run + "_" + std::to_string(pair);
      d->mySignal = d->db->reference(match + "/signal" + std::to_string(role));
      d->answer = pingPong;
      BenchDevice* self = d.get();
      d->partnerSignal = d->db->reference(match + "/signal" + std::to_string(1 - role))
                             .onValueChanged([self](const TreeSnapshot& s) {
                               if (!self->measuring) return;
                               const std::string text = s.text();
                               int64_t sent = 0;
                               if (std::from_chars(text.data(), text.data() + text.size(), sent).ec != std::errc()) return;
                               self->latenciesNs.push_back(nowNs() - sent);
                               if (self->answer) self->mySignal.setValue(std::to_string(nowNs()));
                             });
      devices.push_back(std::move(d));
    }
  }
  for (auto& d : devices) d->db->settle(testing::kPatience);
  for (auto& d : devices) {
    d->queue.drain();
    d->measuring = true;
  }

  std::atomic<bool> framesRun{true};
  std::vector<std::thread> frames;
  for (int t = 0; t < kFrameThreads; ++t) {
    frames.emplace_back([&, t] {
      while (framesRun.load(std::memory_order_relaxed)) {
        size_t ran = 0;
        for (size_t i = size_t(t); i < devices.size(); i += kFrameThreads) ran += devices[i]->queue.drain();
        if (!ran) std::this_thread::yield();
      }
    });
  }

  int64_t issued = 0;
  const auto start = SteadyClock::now();
  for (auto _ : state) {
    if (pingPong) {
      // Player one of every pair opens; from then on each signal is answered by the partner.
      for (size_t i = 0; i < devices.size(); i += 2) devices[i]->mySignal.setValue(std::to_string(nowNs()));
      std::this_thread::sleep_for(kRunFor);  // the pairs play on their own meanwhile
      for (auto& d : devices) d->answer = false;
    } else {
      const auto interval = std::chrono::nanoseconds(1'000'000'000LL / writesPerSecond);
      const int64_t total = writesPerSecond * int64_t(kRunFor.count());
      for (int64_t i = 0; i < total; ++i) {
        std::this_thread::sleep_until(start + i * interval);
        devices[size_t(i) % devices.size()]->mySignal.setValue(std::to_string(nowNs()));
        ++issued;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  framesRun = false;
  for (auto& f : frames) f.join();
  for (auto& d : devices) {
    d->answer = false;
    d->db->settle(testing::kPatience);
  }
  for (auto& d : devices) d->queue.drain();

  std::vector<int64_t> all;
  int problems = 0;
  for (auto& d : devices) {
    all.insert(all.end(), d->latenciesNs.begin(), d->latenciesNs.end());
    problems += d->log.problems.load();
  }
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) { return all.empty() ? 0.0 : double(all[size_t(p * double(all.size() - 1))]) / 1e6; };
  const double delivered = double(all.size());
  state.counters["writes_per_s"] = (pingPong ? delivered : double(issued)) / seconds;
  state.counters["delivered"] = delivered;
  state.counters["lost"] = pingPong ? 0.0 : double(issued) - delivered;
  state.counters["p50_ms"] = pct(0.50);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["max_ms"] = pct(1.0);
  state.counters["log_problems"] = problems;
  for (auto& d : devices) d->partnerSignal.detach();
  devices.clear();
}

Connect embedded(EmbeddedTreeStore& store) {
  return [&store](BenchDevice& d) {
    return std::make_unique<EmbeddedTreeDatabase>(store, d.queue, d.log, d.clock);
  };
}

void BM_RedisSignals(benchmark::State& state, bool pingPong) {
  std::string why;
  const auto server = testing::redisTestServer(why);
  if (!server) {
    state.SkipWithError(why.c_str());
    for (auto _ : state) {
    }
    return;
  }
  runExchange(state, [&](BenchDevice& d) {
    return std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(server->endpoint, server->game), d.queue, d.log, d.clock);
  }, pingPong, int(state.range(0)));
}

void BM_EmbeddedSignals(benchmark::State& state, bool pingPong) {
  // Kept on disk as in the game: every write is also a SQLite transaction.
  const auto folder = std::filesystem::temp_directory_path() / testing::uniqueKey("quorvalle-bench");
  {
    CountingLog log;
    EmbeddedTreeStore store(folder, log);
    runExchange(state, embedded(store), pingPong, int(state.range(0)));
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

BENCHMARK_CAPTURE(BM_RedisSignals, paced, false)->Arg(2000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedisSignals, pingpong, true)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbeddedSignals, paced, false)->Arg(2000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbeddedSignals, pingpong, true)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvalle

BENCHMARK_MAIN();
