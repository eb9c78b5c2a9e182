// Live-match signals at scale: devices in pairs (200 or 5,000 devices), each pair on its own match
// node, every device watching its partner's signal with a value-changed listener. Measures how
// many writes per second go through and how long a signal takes from the writer's set to the
// partner's listener (on the partner's main thread, drained by a few frame threads).
//
//   paced/2000/N   writes issued at 2,000 per second in all by N devices — goal: p99 < 5 ms on
//                  Redis, < 0.1 ms embedded at 200 devices
//   pingpong/0/N   each pair answers every signal at once: the most the backend carries — goal
//                  embedded: at 5,000 devices within 20 % of the figure at 200 (a write costs by
//                  its depth, not by how many match nodes there are)
//   RedisWriteCost 200 connections in a closed loop (each sends its next command when the last is
//                  answered), first with plain SETs, then with the game's signal write: the
//                  server's time per write in the tree functions against its plain SET rate, both
//                  in one run, in eight pairs of one-second turns — goal: fcall_per_s at least
//                  0.6 × set_per_s; beside it the median of the pairs' ratios and the server's own
//                  microseconds per call of each (its command statistics). A third loop calls a
//                  function that makes the same three keyspace calls as the commonest signal write
//                  (HMGET, HSET, SPUBLISH) and checks nothing: floor_vs_set is what one function
//                  per write can reach at best on this server and machine
//
//   FleetSignals   4,000 devices in 2,000 matches at 2,000 writes a second in all, through two
//                  quorvalle-server processes in front of one Redis (each match's two players on
//                  different processes), then the same devices straight on that Redis: the goal
//                  through the service is p99 < 5 ms and a p50 less than 1 ms above Redis's.
//                  Needs redis-server and the server built beside the benchmark (a Redis and two
//                  processes of its own); docs/service.md keeps the figures, and why 4,000 and
//                  not 5,000 (file descriptors: run it with `ulimit -n 20000`)
//
// The other Redis runs need a server: eval "$(scripts/ci-redis.sh start)" first; without it they
// are skipped with a message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <map>
#include <sstream>
#include <poll.h>
#include <thread>

#include "platform/treedb/embedded_tree_database.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/redis_wire.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using SteadyClock = std::chrono::steady_clock;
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

void runExchange(benchmark::State& state, const Connect& connect, bool pingPong, int writesPerSecond, int pairs) {
  std::vector<std::unique_ptr<BenchDevice>> devices;
  const std::string run = testing::uniqueKey("bench");
  for (int pair = 0; pair < pairs; ++pair) {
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
  }, pingPong, int(state.range(0)), int(state.range(1)) / 2);
}

void BM_EmbeddedSignals(benchmark::State& state, bool pingPong) {
  // Kept on disk as in the game: every write is also a SQLite transaction.
  const auto folder = std::filesystem::temp_directory_path() / testing::uniqueKey("quorvalle-bench");
  {
    CountingLog log;
    EmbeddedTreeStore store(folder, log);
    runExchange(state, embedded(store), pingPong, int(state.range(0)), int(state.range(1)) / 2);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// One Redis of the benchmark's own, with room for 10,000 connections (each Redis backend client
// keeps two), and two quorvalle-server processes in front of it; made on first use, kept for the
// program's run, so the service and the direct Redis figures come from one run on one server.
struct Fleet {
  std::unique_ptr<testing::RedisServerProcess> redis;
  RedisCredentials game;
  std::array<std::unique_ptr<testing::ServiceProcess>, 2> services;
};

Fleet* fleet(std::string& why) {
  static std::string failure;
  static std::unique_ptr<Fleet> made = [&]() -> std::unique_ptr<Fleet> {
    auto f = std::make_unique<Fleet>();
    // Nothing kept on disk, as the test server: a write synced to disk would be timed too.
    f->redis = testing::RedisServerProcess::launch(failure, "maxclients 20000\nappendonly no\n");
    if (!f->redis) return nullptr;
    auto game = f->redis->setUpGameUser("quorvalle", failure);
    if (!game) return nullptr;
    f->game = *game;
    for (auto& s : f->services) {
      // The devices share the administrator's identity (BM_FleetSignals): its connections and
      // listeners are not limited here.
      s = testing::ServiceProcess::launch(f->redis->endpoint(), f->game, failure,
                                          {"--redis-clients", "4", "--connections-per-device", "100000",
                                           "--listeners-per-device", "100000"});
      if (!s) return nullptr;
    }
    return f;
  }();
  why = failure;
  return made.get();
}

// 2,000 matches: through the two service processes (the two players of a match on different
// ones, as a fleet behind a load balancer plays), or each device straight on Redis.
void BM_FleetSignals(benchmark::State& state, bool throughService) {
  std::string why;
  Fleet* f = fleet(why);
  if (!f) {
    state.SkipWithError(why.c_str());
    for (auto _ : state) {
    }
    return;
  }
  size_t made = 0;
  runExchange(state, [&](BenchDevice& d) -> std::unique_ptr<TreeDatabase> {
    // As the tests' administrator: the write rules hold a match node to the pairing the service
    // saw, which 2,000 matches would have to make one by one through the waiting place.
    // FIXME(pair the devices through the waiting place before measuring, so the rules' check of
    // each signal is timed too)
    if (throughService)
      return std::make_unique<ServiceTreeDatabase>(testing::serviceTestOptions(f->services[made++ % 2]->endpoint()),
                                                   d.queue, d.log, d.clock);
    return std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(f->redis->endpoint(), f->game), d.queue, d.log,
                                               d.clock);
  }, false, int(state.range(0)), int(state.range(1)) / 2);
}

// One closed loop per connection: every connection has one command in flight; each thread
// serves its share of the connections. Returns the commands answered per second.
double closedLoop(const std::vector<std::unique_ptr<RedisConnection>>& connections,
                  const std::function<std::vector<std::string>(size_t connection, uint64_t n)>& command,
                  std::chrono::seconds runFor, std::string& error) {
  constexpr size_t kThreads = 8;
  std::atomic<uint64_t> answered{0};
  std::atomic<bool> failed{false};
  const auto until = SteadyClock::now() + runFor;
  std::vector<std::thread> threads;
  const auto start = SteadyClock::now();
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<size_t> mine;
      for (size_t i = t; i < connections.size(); i += kThreads) mine.push_back(i);
      uint64_t n = 0;
      std::string why;
      std::vector<RedisReply> replies;
      for (size_t i : mine) {
        connections[i]->append(command(i, n++));
        if (!connections[i]->flush(why)) failed = true;
      }
      std::vector<pollfd> fds;
      for (size_t i : mine) fds.push_back({connections[i]->fd(), POLLIN, 0});
      uint64_t done = 0;
      while (!failed && SteadyClock::now() < until) {
        if (poll(fds.data(), fds.size(), 100) < 0) break;
        for (size_t k = 0; k < mine.size(); ++k) {
          if (!fds[k].revents) continue;
          replies.clear();
          if (!connections[mine[k]]->receive(replies, why)) failed = true;
          for (const auto& reply : replies) {
            if (reply.isError()) failed = true;
            ++done;
            connections[mine[k]]->append(command(mine[k], n++));
          }
          if (!replies.empty() && !connections[mine[k]]->flush(why)) failed = true;
        }
      }
      answered += done;
      // Take the last answers, so the next loop starts on quiet connections.
      for (size_t i : mine) {
        replies.clear();
        while (replies.empty() && !failed) {
          pollfd fd{connections[i]->fd(), POLLIN, 0};
          if (poll(&fd, 1, 5000) <= 0 || !connections[i]->receive(replies, why)) failed = true;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  if (failed) error = "a command failed or a connection broke";
  return double(answered.load()) / std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The server's time in each command so far, from INFO commandstats ("cmdstat_set:calls=…,usec=…").
struct ServerTimes {
  std::map<std::string, std::pair<double, double>> callsAndUs;
  // Calls and microseconds of `command` since `since`.
  std::pair<double, double> since(const std::string& command, const ServerTimes& then) const {
    const auto a = callsAndUs.find(command), b = then.callsAndUs.find(command);
    if (a == callsAndUs.end()) return {0, 0};
    auto out = a->second;
    if (b != then.callsAndUs.end()) out.first -= b->second.first, out.second -= b->second.second;
    return out;
  }
};

// Server time per call over several stretches of a run.
struct PerCall {
  double calls = 0, us = 0;
  void add(std::pair<double, double> stretch) { calls += stretch.first, us += stretch.second; }
  double value() const { return calls > 0 ? us / calls : 0; }
};

ServerTimes serverTimes(RedisConnection& connection) {
  ServerTimes out;
  std::string error;
  const auto reply = connection.command({"INFO", "commandstats"}, error);
  if (!reply || reply->isError()) return out;
  std::istringstream lines(reply->text);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(':');
    if (line.rfind("cmdstat_", 0) != 0 || colon == std::string::npos) continue;
    double calls = 0, us = 0;
    if (std::sscanf(line.c_str() + colon + 1, "calls=%lf,usec=%lf", &calls, &us) == 2)
      out.callsAndUs[line.substr(8, colon - 8)] = {calls, us};
  }
  return out;
}

// The floor: a write reduced to its keyspace calls, with no checks, no revision arithmetic and no
// message building. Loaded for the run only, under a library name of its own.
constexpr const char* kFloorLibrary = R"(#!lua name=quorvalle_bench_floor
redis.register_function('qv_bench_floor', function(keys, args)
  redis.call('HMGET', keys[1], args[1], '', '#rev', '#bytes')
  redis.call('HSET', keys[1], args[1], args[2], '#rev', '1')
  redis.call('SPUBLISH', keys[2], args[2])
  return '1'
end))";

void BM_RedisWriteCost(benchmark::State& state) {
  std::string why;
  const auto server = testing::redisTestServer(why);
  std::vector<std::unique_ptr<RedisConnection>> connections;
  // As the admin: the game's user may not run SET. The functions cost the same for either.
  for (int i = 0; server && i < state.range(0); ++i) {
    auto c = RedisConnection::open(server->endpoint, server->admin, std::chrono::milliseconds(2000),
                                   std::chrono::milliseconds(10000), why);
    if (!c) break;
    connections.push_back(std::move(c));
  }
  if (!server || connections.size() != size_t(state.range(0))) {
    state.SkipWithError(why.c_str());
    for (auto _ : state) {
    }
    return;
  }
  const std::string run = testing::uniqueKey("cost");
  std::vector<TreePath> signals;
  std::vector<std::string> keys, floorKeys;
  for (size_t i = 0; i < connections.size(); ++i) {
    signals.push_back({run + "_" + std::to_string(i / 2), "signal" + std::to_string(i % 2)});
    keys.push_back(run + ":set:" + std::to_string(i));
    floorKeys.push_back(run + ":floor:{" + std::to_string(i / 2) + "}");
  }
  {
    const auto loaded = connections.front()->command({"FUNCTION", "LOAD", "REPLACE", kFloorLibrary}, why);
    if (!loaded || loaded->isError()) {
      state.SkipWithError(("the floor function did not load: " + (loaded ? loaded->text : why)).c_str());
      for (auto _ : state) {
      }
      return;
    }
  }
  // The two loops take turns, a second each, so a busy machine weighs on both alike; the ratio of
  // each pair of turns is kept too, and their median is the figure one slow second cannot move.
  // The server's own time per call (its command statistics) is read beside the rates.
  constexpr int kTurns = 8;
  double setRate = 0, fcallRate = 0, floorRate = 0;
  std::vector<double> turnRatios;
  PerCall setUs, fcallUs, floorUs;
  // One turn of one loop, with the server's time per call of `name` in it.
  const auto turnOf = [&](const char* name, PerCall& us, const auto& command) {
    const ServerTimes before = serverTimes(*connections.front());
    const double rate = closedLoop(connections, command, std::chrono::seconds(1), why);
    us.add(serverTimes(*connections.front()).since(name, before));
    return rate;
  };
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns; ++turn) {
      const double set = turnOf("set", setUs, [&](size_t i, uint64_t n) {
        return std::vector<std::string>{"SET", keys[i], std::to_string(n)};
      });
      const double fcall = turnOf("fcall", fcallUs, [&](size_t i, uint64_t n) {
        return redisWriteCommand(signals[i], makeTextNode(std::to_string(n)));
      });
      const double floor = turnOf("fcall", floorUs, [&](size_t i, uint64_t n) {
        return std::vector<std::string>{"FCALL", "qv_bench_floor", "2", floorKeys[i], floorKeys[i] + ":e",
                                        "/signal" + std::to_string(i % 2), "s" + std::to_string(n)};
      });
      setRate += set / kTurns;
      fcallRate += fcall / kTurns;
      floorRate += floor / kTurns;
      if (set > 0) turnRatios.push_back(fcall / set);
    }
  }
  if (!why.empty()) state.SkipWithError(why.c_str());
  state.counters["set_per_s"] = setRate;
  state.counters["fcall_per_s"] = fcallRate;
  state.counters["fcall_vs_set"] = setRate > 0 ? fcallRate / setRate : 0;
  state.counters["floor_vs_set"] = setRate > 0 ? floorRate / setRate : 0;
  if (!turnRatios.empty()) {
    std::sort(turnRatios.begin(), turnRatios.end());
    const size_t n = turnRatios.size();
    state.counters["fcall_vs_set_median"] = n % 2 ? turnRatios[n / 2] : (turnRatios[n / 2 - 1] + turnRatios[n / 2]) / 2;
  }
  state.counters["server_us_per_set"] = setUs.value();
  state.counters["server_us_per_fcall"] = fcallUs.value();
  state.counters["server_us_per_floor"] = floorUs.value();
  std::string error;
  connections.front()->command({"FUNCTION", "DELETE", "quorvalle_bench_floor"}, error);
  for (size_t i = 0; i < connections.size(); ++i) {
    connections[i]->command({"DEL", keys[i], floorKeys[i]}, error);
    if (i % 2 == 0) connections[i]->command(redisWriteCommand({signals[i].front()}, nullptr), error);
  }
}

// FIXME(run the devices in two benchmark processes to reach 5,000): one process holds 4,000 at
// most within 20,000 file descriptors.
BENCHMARK_CAPTURE(BM_FleetSignals, service, true)->Args({2000, 4000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FleetSignals, redis, false)->Args({2000, 4000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedisSignals, paced, false)->Args({2000, 200})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedisSignals, pingpong, true)->Args({0, 200})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedisWriteCost)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbeddedSignals, paced, false)->Args({2000, 200})->Args({2000, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbeddedSignals, pingpong, true)->Args({0, 200})->Args({0, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvalle

BENCHMARK_MAIN();
