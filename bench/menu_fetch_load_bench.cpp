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
//   MenuFetchBesideSignals/redis_fetchers_apart/R and /cluster_fetchers_apart/R   the same with the
//                  fetch devices in a process of their own (forked at the start, before any
//                  thread), so a signal's wait behind a fetch is the server's alone, not the
//                  benchmark process's making and freeing a fetch's replies. With
//                  QUORVALLE_BENCH_FETCH_CPUS (a list such as 13-14 or 12,14) that process runs on
//                  those cores only.
//
// The week is seeded once per backend at the tree's top, as the game keeps it, so on the cluster
// its nodes lie on the slots of their own names. The servers are the benchmark's own (one Redis,
// and a cluster from scripts/local-cluster.sh, its ports from QUORVALLE_LOCAL_CLUSTER_PORT up);
// without redis-server the runs are skipped with a message. On a machine that also runs other
// work, the fetches' own processor time (the player's, some 100 ms each) competes with the
// signal devices' frames: the load average is kept as load_avg_1m.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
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

// Where a backend's servers are, and the game's login: all a device needs to connect, in this
// process or in the fetch process (one line on its pipe).
struct Address {
  bool cluster = false;
  std::vector<RedisEndpoint> nodes;  // one for a single server
  RedisCredentials game;

  std::string line() const {
    std::string out = std::string(cluster ? "cluster" : "redis") + "\t" + game.user + "\t" + game.password;
    for (const RedisEndpoint& node : nodes) out += "\t" + node.host + ":" + std::to_string(node.port);
    return out;
  }
  static std::optional<Address> parse(const std::string& line) {
    std::istringstream in(line);
    std::string kind;
    Address a;
    if (!std::getline(in, kind, '\t') || !std::getline(in, a.game.user, '\t') || !std::getline(in, a.game.password, '\t'))
      return std::nullopt;
    a.cluster = kind == "cluster";
    for (std::string node; std::getline(in, node, '\t');) {
      const auto colon = node.rfind(':');
      if (colon == std::string::npos) return std::nullopt;
      a.nodes.push_back(RedisEndpoint{node.substr(0, colon), uint16_t(std::stoi(node.substr(colon + 1))), false, {}});
    }
    if (a.nodes.empty()) return std::nullopt;
    return a;
  }
};

// One backend of the benchmark's own, the week seeded on it: one Redis or the cluster. In the
// fetch process only its address is known.
class Backend : public testing::SharedDatabase {
 public:
  std::unique_ptr<TreeDatabase> connect(quorvalle::testing::TestDevice& device) override {
    return connect(device.queue, device.log, device.clock);
  }
  std::unique_ptr<TreeDatabase> connect(MainThreadQueue& queue, Log& log, const Clock& clock) const {
    if (address.cluster)
      return std::make_unique<RedisClusterTreeDatabase>(
          quorvalle::testing::redisClusterTestOptions(quorvalle::testing::RedisTestCluster{address.nodes, address.game, {}},
                                                      address.game),
          queue, log, clock);
    return std::make_unique<RedisTreeDatabase>(quorvalle::testing::redisTestOptions(address.nodes.front(), address.game),
                                               queue, log, clock);
  }
  const char* name() const override { return address.cluster ? "cluster" : "redis"; }

  signals::ServersCpu cpu() const {
    if (cluster) return signals::ServersCpu(cluster->cluster().nodes, cluster->cluster().admin);
    return signals::ServersCpu({server->endpoint()}, server->admin());
  }

  Address address;
  std::unique_ptr<quorvalle::testing::RedisServerProcess> server;
  std::unique_ptr<quorvalle::testing::RedisClusterProcess> cluster;
};

const Player kPlayer{"Annabel", "GB", testing::kTestDay, std::nullopt};

// Starts the backend and seeds the week at the tree's top; nullptr with `why` set on failure.
std::unique_ptr<Backend> makeBackend(bool onCluster, std::string& why) {
  auto backend = std::make_unique<Backend>();
  if (onCluster) {
    backend->cluster = quorvalle::testing::RedisClusterProcess::launch(why);
    if (!backend->cluster) return nullptr;
    backend->address = Address{true, backend->cluster->cluster().nodes, backend->cluster->cluster().game};
  } else {
    // Nothing kept on disk, as the cluster's nodes: a write synced to disk would be timed too.
    backend->server = quorvalle::testing::RedisServerProcess::launch(why, "appendonly no\n");
    if (!backend->server) return nullptr;
    auto game = backend->server->setUpGameUser("quorvalle", why);
    if (!game) return nullptr;
    backend->address = Address{false, {backend->server->endpoint()}, *game};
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

// Enough fetch devices that each has about a second per fetch: the players' devices are many,
// so the rate is the server's to keep up with, not one device's. Empty when a culture can't be
// made.
std::vector<std::unique_ptr<Fetcher>> makeFetchers(Backend& backend, int fetchesPerSecond) {
  std::vector<std::unique_ptr<Fetcher>> fetchers;
  for (int i = 0; fetchesPerSecond > 0 && i < fetchesPerSecond + 1; ++i) {
    fetchers.push_back(std::make_unique<Fetcher>(backend));
    if (!fetchers.back()->culture) return {};
    fetchers.back()->device.device.settle();
  }
  return fetchers;
}

// What the fetches of one run came to.
struct Fetched {
  std::vector<double> fetchMs;
  double longestFrameMs = 0;
  bool failed = false;
};

// Fetch n is due at start + n / R, made by fetch device n mod K; returns once every fetch is made.
Fetched runFetches(std::vector<std::unique_ptr<Fetcher>>& fetchers, int fetchesPerSecond, SteadyClock::time_point start) {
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
  for (auto& t : threads) t.join();
  Fetched out;
  for (auto& f : fetchers) {
    out.failed = out.failed || f->failed;
    out.fetchMs.insert(out.fetchMs.end(), f->fetchMs.begin(), f->fetchMs.end());
    out.longestFrameMs = std::max(out.longestFrameMs, f->longestFrameMs);
  }
  return out;
}

// The fetch devices' own process, forked by main() before the benchmark library or any device
// starts a thread. It takes one line at a time on its pipe:
//   "prepare\t<address>\t<R>"  makes and settles the fetch devices, answers "ready" (or "failed");
//   "go\t<start, steady clock ns>"  runs the fetches (the steady clock is the machine's, the same
//       in both processes), answers "done\t<failed 0/1>\t<longest frame ms>\t<fetch ms>..." and
//       lets the devices go.
class FetchProcess {
 public:
  static void fork() {
    int commands[2], answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0) return;
    const pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) {
      close(commands[1]);
      close(answers[0]);
      serve(commands[0], answers[1]);
      _exit(0);
    }
    close(commands[0]);
    close(answers[1]);
    instance() = std::unique_ptr<FetchProcess>(new FetchProcess(pid, commands[1], answers[0]));
  }
  static FetchProcess* get() { return instance().get(); }

  ~FetchProcess() {
    std::fclose(to_);
    std::fclose(from_);
    waitpid(pid_, nullptr, 0);
  }

  bool prepare(const Address& address, int fetchesPerSecond) {
    return say("prepare\t" + address.line() + "\t" + std::to_string(fetchesPerSecond)) == "ready";
  }
  std::optional<Fetched> run(SteadyClock::time_point start) {
    const std::string answer = say("go\t" + std::to_string(start.time_since_epoch().count()));
    std::istringstream in(answer);
    std::string word, failed, longest;
    if (!std::getline(in, word, '\t') || word != "done" || !std::getline(in, failed, '\t') ||
        !std::getline(in, longest, '\t'))
      return std::nullopt;
    Fetched out;
    out.failed = failed != "0";
    out.longestFrameMs = std::stod(longest);
    for (std::string ms; std::getline(in, ms, '\t');) out.fetchMs.push_back(std::stod(ms));
    return out;
  }

 private:
  FetchProcess(pid_t pid, int to, int from) : pid_(pid), to_(fdopen(to, "w")), from_(fdopen(from, "r")) {}
  static std::unique_ptr<FetchProcess>& instance() {
    static std::unique_ptr<FetchProcess> process;
    return process;
  }

  static std::optional<std::string> readLine(FILE* in) {
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
      if (c == '\n') return line;
      line += char(c);
    }
    return std::nullopt;
  }
  std::string say(const std::string& line) {
    std::fputs((line + "\n").c_str(), to_);
    std::fflush(to_);
    return readLine(from_).value_or("");
  }

  // The child's loop, until the benchmark's end closes the pipe.
  static void serve(int commands, int answers) {
    pinToFetchCores();
    FILE* in = fdopen(commands, "r");
    FILE* out = fdopen(answers, "w");
    std::unique_ptr<Backend> backend;
    std::vector<std::unique_ptr<Fetcher>> fetchers;
    int rate = 0;
    while (auto line = readLine(in)) {
      std::string answer = "failed";
      if (line->rfind("prepare\t", 0) == 0) {
        const auto rateAt = line->rfind('\t');
        auto address = Address::parse(line->substr(8, rateAt - 8));
        fetchers.clear();
        backend.reset();
        if (address) {
          backend = std::make_unique<Backend>();
          backend->address = *address;
          rate = std::stoi(line->substr(rateAt + 1));
          fetchers = makeFetchers(*backend, rate);
          if (!fetchers.empty() || rate == 0) answer = "ready";
        }
      } else if (line->rfind("go\t", 0) == 0 && backend) {
        const SteadyClock::time_point start{SteadyClock::duration(std::stoll(line->substr(3)))};
        const Fetched fetched = runFetches(fetchers, rate, start);
        answer = "done\t" + std::string(fetched.failed ? "1" : "0") + "\t" + std::to_string(fetched.longestFrameMs);
        for (double ms : fetched.fetchMs) answer += "\t" + std::to_string(ms);
        fetchers.clear();
        backend.reset();
      }
      std::fputs((answer + "\n").c_str(), out);
      std::fflush(out);
    }
  }

  // QUORVALLE_BENCH_FETCH_CPUS: "13-14", "12,14" or "9-10,13".
  static void pinToFetchCores() {
    const char* list = std::getenv("QUORVALLE_BENCH_FETCH_CPUS");
    if (!list || !*list) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    std::istringstream in(list);
    for (std::string part; std::getline(in, part, ',');) {
      const auto dash = part.find('-');
      const int first = std::atoi(part.c_str());
      const int last = dash == std::string::npos ? first : std::atoi(part.c_str() + dash + 1);
      for (int cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &set);
    }
    if (CPU_COUNT(&set) > 0) sched_setaffinity(0, sizeof set, &set);
  }

  pid_t pid_;
  FILE* to_;
  FILE* from_;
};

void skipAll(benchmark::State& state, const char* why) {
  state.SkipWithError(why);
  for (auto _ : state) {
  }
}

void BM_MenuFetchBesideSignals(benchmark::State& state, bool onCluster, bool fetchersApart) {
  std::string why;
  Backend* b = backend(onCluster, why);
  if (!b) return skipAll(state, why.c_str());
  const int fetchesPerSecond = int(state.range(0));
  FetchProcess* apart = fetchersApart ? FetchProcess::get() : nullptr;
  if (fetchersApart && !apart) return skipAll(state, "the fetch process could not be started");
  auto devices = signals::makePairs(
      [&](signals::BenchDevice& d) { return b->connect(d.queue, d.log, d.clock); },
      quorvalle::testing::uniqueKey("menuload"), kSignalPairs);
  std::vector<std::unique_ptr<Fetcher>> fetchers;
  if (apart) {
    if (!apart->prepare(b->address, fetchesPerSecond)) return skipAll(state, "the fetch process made no fetch devices");
  } else {
    fetchers = makeFetchers(*b, fetchesPerSecond);
    if (fetchesPerSecond > 0 && fetchers.empty()) return skipAll(state, "no ICU culture");
  }
  signals::Figures figures;
  std::optional<Fetched> fetched;
  double fetchSeconds = 0;
  state.counters["load_avg_1m"] = signals::loadAverage();
  signals::ServersCpu cpu = b->cpu();
  cpu.start();
  const auto start = SteadyClock::now() + std::chrono::milliseconds(200);
  for (auto _ : state) {
    if (apart) {
      // The fetch process runs its schedule meanwhile; its answer comes once its fetches are made.
      std::thread ask([&] { fetched = apart->run(start); });
      figures = signals::play(devices, false, kSignalsPerSecond, start);
      ask.join();
    } else {
      std::thread fetching([&] { fetched = runFetches(fetchers, fetchesPerSecond, start); });
      figures = signals::play(devices, false, kSignalsPerSecond, start);
      fetching.join();
    }
    fetchSeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  }
  cpu.stop(state);
  signals::detachAll(devices);
  if (!fetched) fetched = Fetched{{}, 0, true};
  if (fetched->failed) state.SkipWithError("a fetch did not deliver the seeded week");
  signals::report(state, figures, false);
  state.counters["fetches_per_s"] = fetchSeconds > 0 ? double(fetched->fetchMs.size()) / fetchSeconds : 0;
  state.counters["fetch_p50_ms"] = percentile(fetched->fetchMs, 0.5);
  state.counters["fetch_p99_ms"] = percentile(fetched->fetchMs, 0.99);
  state.counters["longest_frame_ms"] = fetched->longestFrameMs;
}

BENCHMARK_CAPTURE(BM_MenuFetchBesideSignals, redis, false, false)
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(7)->Arg(10)->Arg(15)->Arg(20)->Arg(30)->Arg(40)->Arg(60)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MenuFetchBesideSignals, cluster, true, false)
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(7)->Arg(10)->Arg(15)->Arg(20)->Arg(30)->Arg(40)->Arg(60)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MenuFetchBesideSignals, redis_fetchers_apart, false, true)
    ->Arg(0)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(40)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MenuFetchBesideSignals, cluster_fetchers_apart, true, true)
    ->Arg(0)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(40)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvalle::community

// The fetch process is forked first, while this process runs no thread but this one.
int main(int argc, char** argv) {
  quorvalle::community::FetchProcess::fork();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
