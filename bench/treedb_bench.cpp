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
//   FleetSignals   5,000 devices in 2,500 matches at 2,000 writes a second in all, through two
//                  quorvalle-server processes in front of one Redis (each match's two players on
//                  different processes, paired as players through the waiting place, so the rules
//                  judge every signal), then the same devices straight on that Redis: the goal
//                  through the service is p99 < 5 ms and a p50 less than 1 ms above Redis's.
//                  Needs redis-server and the server built beside the benchmark (a Redis and two
//                  processes of its own); the devices run in two benchmark processes, each within
//                  20,000 file descriptors (`ulimit -n 20000`); docs/service.md keeps the figures.
//                  Then the same 5,000 devices on a Redis Cluster of three primaries and a replica
//                  of each (scripts/local-cluster.sh, the game's cluster client), paced and in
//                  ping-pong, beside the same on the one Redis in the same run — goal: the
//                  cluster's ping-pong writes_per_s at least twice the one server's, and paced
//                  p99 < 5 ms. The cluster takes its ports from QUORVALLE_LOCAL_CLUSTER_PORT up
//                  (20 to 400 above it, twelve ports); docs/redis.md keeps the figures
//
// The other Redis runs need a server: eval "$(scripts/ci-redis.sh start)" first; without it they
// are skipped with a message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <sstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

#include "bench/signal_devices.h"
#include "platform/treedb/embedded_tree_database.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/redis_wire.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using bench::BenchDevice;
using bench::Connect;
using bench::CountingLog;
using bench::Figures;
using bench::SteadyClock;

void runExchange(benchmark::State& state, const Connect& connect, bool pingPong, int writesPerSecond, int pairs) {
  auto devices = bench::makePairs(connect, testing::uniqueKey("bench"), pairs);
  Figures figures;
  for (auto _ : state) figures = bench::play(devices, pingPong, writesPerSecond, SteadyClock::now());
  bench::report(state, figures, pingPong);
  bench::detachAll(devices);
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

// How a fleet's devices reach the tree: through two quorvalle-server processes in front of one
// Redis, straight on that Redis, or on a Redis Cluster of three primaries (each with a replica).
enum class Route { kService, kRedis, kCluster };

// The fleet's servers, of the benchmark's own: one Redis with room for 20,000 connections (each
// Redis backend client keeps two), the two service processes in front of it, and the cluster.
// Each is made on the first run that needs it and kept for the program's run, so the figures of
// the routes come from one run on the same servers. Nothing is kept on disk, as on the test
// servers: a write synced to disk would be timed too.
struct Fleet {
  std::unique_ptr<testing::RedisServerProcess> redis;
  RedisCredentials game;
  std::array<std::unique_ptr<testing::ServiceProcess>, 2> services;
  std::unique_ptr<testing::RedisClusterProcess> cluster;
};

// The fleet with what `route` needs running; nullptr with `why` set when that could not start.
Fleet* fleet(Route route, std::string& why) {
  static Fleet f;
  if (route == Route::kCluster) {
    static const std::string clusterFailure = [] {
      std::string failure;
      f.cluster = testing::RedisClusterProcess::launch(failure);
      return f.cluster ? std::string() : failure;
    }();
    why = clusterFailure;
    return why.empty() ? &f : nullptr;
  }
  static const std::string redisFailure = [] {
    std::string failure;
    f.redis = testing::RedisServerProcess::launch(failure, "maxclients 20000\nappendonly no\n");
    if (!f.redis) return failure;
    auto game = f.redis->setUpGameUser("quorvalle", failure);
    if (!game) return failure;
    f.game = *game;
    return std::string();
  }();
  why = redisFailure;
  if (why.empty() && route == Route::kService) {
    static const std::string servicesFailure = [] {
      std::string failure;
      for (auto& s : f.services) {
        // Every device is a player of its own identity, all of them from this machine's address.
        s = testing::ServiceProcess::launch(f.redis->endpoint(), f.game, failure,
                                            {"--redis-clients", "4", "--connections-per-address", "100000",
                                             "--new-devices-per-address-hour", "100000"});
        if (!s) return failure;
      }
      return std::string();
    }();
    why = servicesFailure;
  }
  return why.empty() ? &f : nullptr;
}

// Whole messages over a pipe between the benchmark's two processes: `call` (a read or a write
// from `done` bytes on) again until all `size` bytes went through.
template <typename Call>
bool whole(size_t size, Call call) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = call(done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}
bool writeAll(int fd, const void* data, size_t size) {
  return whole(size, [&](size_t done) { return ::write(fd, static_cast<const char*>(data) + done, size - done); });
}
bool readAll(int fd, void* data, size_t size) {
  return whole(size, [&](size_t done) { return ::read(fd, static_cast<char*>(data) + done, size - done); });
}

// One benchmark process's half of the fleet: its devices, made and (through the service)
// paired as players, each match's two players on different service processes.
class FleetHalf {
 public:
  FleetHalf(Fleet& f, Route route, int process, int pairs, const std::string& tag)
      : throughService_(route == Route::kService) {
    for (int pair = 0; pair < pairs; ++pair) {
      for (int role = 0; role < 2; ++role) {
        auto d = std::make_unique<BenchDevice>();
        if (route == Route::kService) {
          ServiceTreeOptions options = testing::serviceTestOptions(f.services[size_t(role)]->endpoint());
          options.identityFile.clear();  // a new identity of its own
          d->db = std::make_unique<ServiceTreeDatabase>(options, d->queue, d->log, d->clock);
        } else if (route == Route::kCluster) {
          const testing::RedisTestCluster& cluster = f.cluster->cluster();
          d->db = std::make_unique<RedisClusterTreeDatabase>(testing::redisClusterTestOptions(cluster, cluster.game),
                                                             d->queue, d->log, d->clock);
        } else {
          d->db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(f.redis->endpoint(), f.game), d->queue,
                                                      d->log, d->clock);
        }
        devices_.push_back(std::move(d));
        // A display name of 11 characters and a region: a key new in every run.
        keys_.push_back("Q" + tag + std::to_string(process) + "n" + std::to_string(pair * 2 + role) + "GB");
      }
    }
    for (auto& d : devices_) d->db->settle(testing::kPatience);
  }

  // Through the service each pair meets in the waiting place, as two games do: the first waits,
  // the second finds it, writes the pair and takes the entry out. Then each watches the other's
  // word on their match node. False when the service refused any of it.
  bool pair() {
    bool ok = true;
    for (size_t i = 0; i < devices_.size(); i += 2) {
      BenchDevice& one = *devices_[i];
      BenchDevice& two = *devices_[i + 1];
      if (throughService_) {
        one.db->reference("waitingPlayers/player1").setValue(keys_[i]);
        ok = one.db->settle(testing::kPatience) && ok;
        two.db->reference("matchedGame/player1").setValue(keys_[i]);
        two.db->reference("matchedGame/player2").setValue(keys_[i + 1]);
        two.db->reference("waitingPlayers/player1").removeValue();
        ok = two.db->settle(testing::kPatience) && ok;
      }
      const std::string match = keys_[i] + keys_[i + 1];
      const DatabaseReference words[2] = {one.db->reference(match + "/wordSubmitted/playerOneWord"),
                                          two.db->reference(match + "/wordSubmitted/playerTwoWord")};
      watchPartner(one, words[0], one.db->reference(match + "/wordSubmitted/playerTwoWord"));
      watchPartner(two, words[1], two.db->reference(match + "/wordSubmitted/playerOneWord"));
    }
    for (auto& d : devices_) ok = d->db->settle(testing::kPatience) && ok;
    return ok;
  }

  Figures play(bool pingPong, int writesPerSecond, SteadyClock::time_point start) {
    return bench::play(devices_, pingPong, writesPerSecond, start);
  }

  ~FleetHalf() { bench::detachAll(devices_); }

 private:
  const bool throughService_;
  std::vector<std::unique_ptr<BenchDevice>> devices_;
  std::vector<std::string> keys_;
};

// The devices' matches: through the two service processes (the two players of a match on
// different ones, as a fleet behind a load balancer plays), or each device straight on Redis.
// A process holds at most 20,000 file descriptors, fewer than 5,000 devices need, so a second
// benchmark process (forked before any device is made) plays half the matches: it pairs its
// devices once this one has paired its own (both pair in the one waiting place), both play from
// one start at half the rate each, and it hands its latencies back through a pipe.
void BM_FleetSignals(benchmark::State& state, Route route, bool pingPong) {
  std::string why;
  Fleet* f = fleet(route, why);
  if (!f) {
    state.SkipWithError(why.c_str());
    for (auto _ : state) {
    }
    return;
  }
  const int writesPerSecond = int(state.range(0));
  const int pairs = int(state.range(1)) / 2;
  const std::string tag = testing::uniqueKey("").substr(1, 4);
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
    state.SkipWithError("no pipe to the second benchmark process");
    for (auto _ : state) {
    }
    return;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    char go = 0;
    int64_t startNs = 0;
    {
      FleetHalf half(*f, route, 1, pairs - pairs / 2, tag);
      const char paired = readAll(toChild[0], &go, 1) && half.pair() ? 'R' : 'F';
      writeAll(fromChild[1], &paired, 1);
      if (readAll(toChild[0], &startNs, sizeof startNs)) {
        Figures figures = half.play(pingPong, writesPerSecond / 2, SteadyClock::time_point(std::chrono::nanoseconds(startNs)));
        const int64_t head[3] = {figures.issued, figures.problems, int64_t(figures.latenciesNs.size())};
        writeAll(fromChild[1], head, sizeof head);
        writeAll(fromChild[1], figures.latenciesNs.data(), figures.latenciesNs.size() * sizeof(int64_t));
      }
    }
    _exit(0);  // the fleet's servers are the first process's
  }
  close(toChild[0]);
  close(fromChild[1]);
  Figures figures;
  bool ok = child > 0;
  {
    FleetHalf half(*f, route, 0, pairs / 2, tag);
    ok = ok && half.pair();
    char paired = 0;
    const char turn = 'P';
    ok = ok && writeAll(toChild[1], &turn, 1) && readAll(fromChild[0], &paired, 1) && paired == 'R';
    const auto start = SteadyClock::now() + std::chrono::milliseconds(200);
    const int64_t startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    ok = ok && writeAll(toChild[1], &startNs, sizeof startNs);
    state.counters["load_avg_1m"] = bench::loadAverage();
    std::optional<bench::ServersCpu> cpu;
    if (route == Route::kCluster) cpu.emplace(f->cluster->cluster().nodes, f->cluster->cluster().admin);
    if (route == Route::kRedis) cpu.emplace(std::vector<RedisEndpoint>{f->redis->endpoint()}, f->redis->admin());
    if (cpu) cpu->start();
    for (auto _ : state) {
      if (ok) figures = half.play(pingPong, writesPerSecond - writesPerSecond / 2, start);
    }
    if (cpu) cpu->stop(state);
    int64_t head[3] = {0, 0, 0};
    if (ok && readAll(fromChild[0], head, sizeof head) && head[2] >= 0) {
      std::vector<int64_t> theirs(static_cast<size_t>(head[2]));
      if (readAll(fromChild[0], theirs.data(), theirs.size() * sizeof(int64_t))) {
        figures.issued += head[0];
        figures.problems += head[1];
        figures.latenciesNs.insert(figures.latenciesNs.end(), theirs.begin(), theirs.end());
      }
    } else {
      ok = false;
    }
  }
  close(toChild[1]);
  close(fromChild[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  if (!ok) return state.SkipWithError("the second benchmark process, or a pairing through the service, failed");
  bench::report(state, figures, pingPong);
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

BENCHMARK_CAPTURE(BM_FleetSignals, service, Route::kService, false)->Args({2000, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FleetSignals, redis, Route::kRedis, false)->Args({2000, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FleetSignals, cluster, Route::kCluster, false)->Args({2000, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FleetSignals, redis_pingpong, Route::kRedis, true)->Args({0, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FleetSignals, cluster_pingpong, Route::kCluster, true)->Args({0, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedisSignals, paced, false)->Args({2000, 200})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedisSignals, pingpong, true)->Args({0, 200})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedisWriteCost)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbeddedSignals, paced, false)->Args({2000, 200})->Args({2000, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbeddedSignals, pingpong, true)->Args({0, 200})->Args({0, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvalle

BENCHMARK_MAIN();
