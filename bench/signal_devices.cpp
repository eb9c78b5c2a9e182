/*
 * Times signals between paired devices: the writer puts its clock reading in the value, and the
 * partner's callback subtracts it from its own reading. makePairs builds and settles the devices,
 * play drives them and gathers their latencies, report turns these into counters, and detachAll
 * comes before the devices are destroyed. Callbacks run when a device's queue is drained, by frame
 * threads during a run and by the calling thread before and after it. ServersCpu brackets a run to
 * charge it with the Redis nodes' processor time.
 */
#include "bench/signal_devices.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/treedb/tree_test_support.h"

namespace quorvalle::bench {

namespace {
constexpr int kFrameThreads = 4;
constexpr auto kLastSignalsWait = std::chrono::milliseconds(500);
}

int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count(); }

void watchPartner(BenchDevice& d, DatabaseReference mine, const DatabaseReference& partners) {
  d.mySignal = std::move(mine);
  // The callback keeps this raw pointer, so the device must not move; makePairs holds devices by
  // unique_ptr, and growing its vector leaves them in place.
  BenchDevice* self = &d;
  d.partnerSignal = partners.onValueChanged([self](const TreeSnapshot& s) {
    if (!self->measuring) return;
    const std::string text = s.text();
    int64_t sent = 0;
    // Text that doesn't start with a number, such as an empty value, gives no latency and no
    // answer.
    if (std::from_chars(text.data(), text.data() + text.size(), sent).ec != std::errc()) return;
    self->latenciesNs.push_back(nowNs() - sent);
    if (self->answer) self->mySignal.setValue(std::to_string(nowNs()));
  });
}

std::vector<std::unique_ptr<BenchDevice>> makePairs(const Connect& connect, const std::string& match, int pairs) {
  std::vector<std::unique_ptr<BenchDevice>> devices;
  for (int pair = 0; pair < pairs; ++pair) {
    for (int role = 0; role < 2; ++role) {
      auto d = std::make_unique<BenchDevice>();
      d->db = connect(*d);
      const std::string node = match + "_" + std::to_string(pair);
      // Role 0 writes signal0 and watches signal1; role 1 does the reverse.
      watchPartner(*d, d->db->reference(node + "/signal" + std::to_string(role)),
                   d->db->reference(node + "/signal" + std::to_string(1 - role)));
      devices.push_back(std::move(d));
    }
  }
  for (auto& d : devices) d->db->settle(testing::kPatience);
  return devices;
}

Figures play(std::vector<std::unique_ptr<BenchDevice>>& devices, bool pingPong, int writesPerSecond,
             SteadyClock::time_point start) {
  for (auto& d : devices) {
    // Callbacks left over from pairing run here while measuring is still false, so they record
    // nothing.
    d->queue.drain();
    d->latenciesNs.clear();
    d->answer = pingPong;
    d->measuring = true;
  }
  std::atomic<bool> framesRun{true};
  std::vector<std::thread> frames;
  for (int t = 0; t < kFrameThreads; ++t) {
    frames.emplace_back([&, t] {
      while (framesRun.load(std::memory_order_relaxed)) {
        size_t ran = 0;
        // Thread t takes devices t, t + 4, t + 8 and so on. No two threads share a device, so its
        // latency list needs no lock.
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
    // Computed in the paced branch alone, so ping-pong may pass a rate of 0. At 2,000 per second
    // the interval is 0.5 ms and the total over 5 seconds is 10,000 writes.
    const auto interval = std::chrono::nanoseconds(1'000'000'000LL / writesPerSecond);
    const int64_t total = writesPerSecond * int64_t(kRunFor.count());
    for (int64_t i = 0; i < total; ++i) {
      // Due times count from start, not from the previous write, so one late write doesn't push
      // back the rest.
      std::this_thread::sleep_until(start + i * interval);
      devices[size_t(i) % devices.size()]->mySignal.setValue(std::to_string(nowNs()));
      ++figures.issued;
    }
  }
  // Taken before the wait below, which would otherwise lower the writes per second.
  figures.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  // The last signals are still on their way: the frames run on until they have arrived, or a
  // signal sent at the end would be counted as late as the devices take to settle.
  std::this_thread::sleep_for(kLastSignalsWait);
  framesRun = false;
  for (auto& f : frames) f.join();
  for (auto& d : devices) {
    d->answer = false;
    d->db->settle(testing::kPatience);
  }
  // The frame threads have been joined, so this thread may drain; measuring is still on, so
  // signals that arrived while settling count as delivered.
  for (auto& d : devices) d->queue.drain();
  for (auto& d : devices) {
    d->measuring = false;
    figures.latenciesNs.insert(figures.latenciesNs.end(), d->latenciesNs.begin(), d->latenciesNs.end());
    figures.problems += d->log.problems.load();
  }
  return figures;
}

double loadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

double percentileMs(Figures& figures, double p) {
  auto& all = figures.latenciesNs;
  std::sort(all.begin(), all.end());
  // With 200 latencies, p = 0.99 gives 0.99 × 199 = 197.01, so index 197; p = 1 gives the last,
  // the largest.
  return all.empty() ? 0.0 : double(all[size_t(p * double(all.size() - 1))]) / 1e6;
}

void report(benchmark::State& state, Figures& figures, bool pingPong) {
  const double delivered = double(figures.latenciesNs.size());
  // Ping-pong leaves issued at 0, so delivered signals stand in for writes.
  state.counters["writes_per_s"] = (pingPong ? delivered : double(figures.issued)) / figures.seconds;
  state.counters["delivered"] = delivered;
  state.counters["lost"] = pingPong ? 0.0 : double(figures.issued) - delivered;
  state.counters["p50_ms"] = percentileMs(figures, 0.50);
  state.counters["p99_ms"] = percentileMs(figures, 0.99);
  state.counters["max_ms"] = percentileMs(figures, 1.0);
  state.counters["log_problems"] = double(figures.problems);
}

std::optional<double> redisCpuMs(const RedisEndpoint& server, const RedisCredentials& admin) {
  std::string why;
  auto connection = RedisConnection::open(server, admin, std::chrono::seconds(2), std::chrono::seconds(5), why);
  if (!connection) return std::nullopt;
  const auto reply = connection->command({"INFO", "cpu"}, why);
  if (!reply || reply->type != RedisReply::Type::kString) return std::nullopt;
  double seconds = 0;
  // The colon keeps used_cpu_sys_children and its user counterpart from matching.
  for (const char* field : {"used_cpu_sys:", "used_cpu_user:"}) {
    const size_t at = reply->text.find(field);
    if (at == std::string::npos) return std::nullopt;
    seconds += std::strtod(reply->text.c_str() + at + std::strlen(field), nullptr);
  }
  return seconds * 1000;
}

std::optional<std::vector<double>> ServersCpu::read() const {
  std::vector<double> ms;
  for (const RedisEndpoint& node : nodes_) {
    const std::optional<double> one = redisCpuMs(node, admin_);
    // One silent node voids the whole reading, so index i means the same node before and after.
    if (!one) return std::nullopt;
    ms.push_back(*one);
  }
  return ms;
}

void ServersCpu::start() {
  before_ = read();
  startedAt_ = SteadyClock::now();
}

void ServersCpu::stop(benchmark::State& state) {
  const std::optional<std::vector<double>> after = read();
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - startedAt_).count();
  if (!before_ || !after || seconds <= 0) return;
  double total = 0, busiest = 0;
  for (size_t i = 0; i < after->size(); ++i) {
    const double ms = (*after)[i] - (*before_)[i];
    total += ms;
    busiest = std::max(busiest, ms);
  }
  // Nodes that used 4,000, 1,000 and 500 ms over 5 seconds give 1,100 in total and 800 for the
  // busiest.
  state.counters["server_cpu_ms_per_s"] = total / seconds;
  state.counters["busiest_node_cpu_ms_per_s"] = busiest / seconds;
}

void detachAll(std::vector<std::unique_ptr<BenchDevice>>& devices) {
  for (auto& d : devices) d->partnerSignal.detach();
}

}  // namespace quorvalle::bench
