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
//                  20,000 file descriptors (`ulimit -n 20000`); docs/service.md keeps the figures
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
#include <sys/wait.h>
#include <unistd.h>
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

// Latencies from the writer's set to the partner's listener, as one process measured them.
struct Figures {
  std::vector<int64_t> latenciesNs;
  int64_t issued = 0;
  int64_t problems = 0;
  double seconds = 0;
};

// `d` writes `mine` and hears the partner at `partners`: each signal's latency goes to its list.
void watchPartner(BenchDevice& d, DatabaseReference mine, const DatabaseReference& partners) {
  d.mySignal = std::move(mine);
  BenchDevice* self = &d;
  d.partnerSignal = partners.onValueChanged([self](const TreeSnapshot& s) {
    if (!self->measuring) return;
    const std::string text = s.text();
    int64_t sent = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), sent).ec != std::errc()) return;
    self->latenciesNs.push_back(nowNs() - sent);
    if (self->answer) self->mySignal.setValue(std::to_string(nowNs()));
  });
}

// The devices play from `start`: ping-pong, or writes paced at `writesPerSecond` for kRunFor;
// a few frame threads drain their queues meanwhile. Then everything settles and is gathered.
Figures play(std::vector<std::unique_ptr<BenchDevice>>& devices, bool pingPong, int writesPerSecond,
             SteadyClock::time_point start) {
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
  Figures figures;
  std::this_thread::sleep_until(start);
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
      ++figures.issued;
    }
  }
  figures.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  framesRun = false;
  for (auto& f : frames) f.join();
  for (auto& d : devices) {
    d->answer = false;
    d->db->settle(testing::kPatience);
  }
  for (auto& d : devices) d->queue.drain();
  for (auto& d : devices) {
    figures.latenciesNs.insert(figures.latenciesNs.end(), d->latenciesNs.begin(), d->latenciesNs.end());
    figures.problems += d->log.problems.load();
  }
  return figures;
}

// The machine's load average over the last minute, as the kernel counts it.
double loadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

void report(benchmark::State& state, Figures& figures, bool pingPong) {
  auto& all = figures.latenciesNs;
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) { return all.empty() ? 0.0 : double(all[size_t(p * double(all.size() - 1))]) / 1e6; };
  const double delivered = double(all.size());
  state.counters["writes_per_s"] = (pingPong ? delivered : double(figures.issued)) / figures.seconds;
  state.counters["delivered"] = delivered;
  state.counters["lost"] = pingPong ? 0.0 : double(figures.issued) - delivered;
  state.counters["p50_ms"] = pct(0.50);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["max_ms"] = pct(1.0);
  state.counters["log_problems"] = double(figures.problems);
}

void runExchange(benchmark::State& state, const Connect& connect, bool pingPong, int writesPerSecond, int pairs) {
  std::vector<std::unique_ptr<BenchDevice>> devices;
  const std::string run = testing::uniqueKey("bench");
  for (int pair = 0; pair < pairs; ++pair) {
    for (int role = 0; role < 2; ++role) {
      auto d = std::make_unique<BenchDevice>();
      d->db = connect(*d);
      const std::string match = run + "_" + std::to_string(pair);
      d->answer = pingPong;
      watchPartner(*d, d->db->reference(match + "/signal" + std::to_string(role)),
                   d->db->reference(match + "/signal" + std::to_string(1 - role)));
      devices.push_back(std::move(d));
    }
  }
  for (auto& d : devices) d->db->settle(testing::kPatience);
  Figures figures;
  for (auto _ : state) figures = play(devices, pingPong, writesPerSecond, SteadyClock::now());
  report(state, figures, pingPong);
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

// One Redis of the benchmark's own, with room for 20,000 connections (each Redis backend client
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
      // Every device is a player of its own identity, all of them from this machine's address.
      s = testing::ServiceProcess::launch(f->redis->endpoint(), f->game, failure,
                                          {"--redis-clients", "4", "--connections-per-address", "100000",
                                           "--new-devices-per-address-hour", "100000"});
      if (!s) return nullptr;
    }
    return f;
  }();
  why = failure;
  return made.get();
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
  FleetHalf(Fleet& f, bool throughService, int process, int pairs, const std::string& tag)
      : throughService_(throughService) {
    for (int pair = 0; pair < pairs; ++pair) {
      for (int role = 0; role < 2; ++role) {
        auto d = std::make_unique<BenchDevice>();
        if (throughService) {
          ServiceTreeOptions options = testing::serviceTestOptions(f.services[size_t(role)]->endpoint());
          options.identityFile.clear();  // a new identity of its own
          d->db = std::make_unique<ServiceTreeDatabase>(options, d->queue, d->log, d->clock);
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

  Figures play(int writesPerSecond, SteadyClock::time_point start) {
    return quorvalle::play(devices_, false, writesPerSecond, start);
  }

  ~FleetHalf() {
    for (auto& d : devices_) d->partnerSignal.detach();
  }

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
void BM_FleetSignals(benchmark::State& state, bool throughService) {
  std::string why;
  Fleet* f = fleet(why);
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
      FleetHalf half(*f, throughService, 1, pairs - pairs / 2, tag);
      const char paired = readAll(toChild[0], &go, 1) && half.pair() ? 'R' : 'F';
      writeAll(fromChild[1], &paired, 1);
      if (readAll(toChild[0], &startNs, sizeof startNs)) {
        Figures figures = half.play(writesPerSecond / 2, SteadyClock::time_point(std::chrono::nanoseconds(startNs)));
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
    FleetHalf half(*f, throughService, 0, pairs / 2, tag);
    ok = ok && half.pair();
    char paired = 0;
    const char turn = 'P';
    ok = ok && writeAll(toChild[1], &turn, 1) && readAll(fromChild[0], &paired, 1) && paired == 'R';
    const auto start = SteadyClock::now() + std::chrono::milliseconds(200);
    const int64_t startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    ok = ok && writeAll(toChild[1], &startNs, sizeof startNs);
    state.counters["load_avg_1m"] = loadAverage();
    for (auto _ : state) {
      if (ok) figures = half.play(writesPerSecond - writesPerSecond / 2, start);
    }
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
  report(state, figures, false);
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

BENCHMARK_CAPTURE(BM_FleetSignals, service, true)->Args({2000, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FleetSignals, redis, false)->Args({2000, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedisSignals, paced, false)->Args({2000, 200})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedisSignals, pingpong, true)->Args({0, 200})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedisWriteCost)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbeddedSignals, paced, false)->Args({2000, 200})->Args({2000, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbeddedSignals, pingpong, true)->Args({0, 200})->Args({0, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvalle

BENCHMARK_MAIN();
