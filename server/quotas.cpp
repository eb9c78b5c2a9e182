#include "server/quotas.h"

#include <poll.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/ip/address.hpp>

#include "platform/treedb/redis_cluster_map.h"

namespace quorvalle::server {

namespace {

// What one identity may write between two reports before the count goes to the shared store at once.
constexpr uint64_t kReportAtBytes = 64u << 10;

std::optional<uint64_t> size(std::string_view s) {
  uint64_t scale = 1;
  if (!s.empty()) {
    switch (s.back()) {
      case 'k': case 'K': scale = 1u << 10; break;
      case 'm': case 'M': scale = 1u << 20; break;
      case 'g': case 'G': scale = 1u << 30; break;
      default: break;
    }
    if (scale != 1) s.remove_suffix(1);
  }
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v == 0 || v > (uint64_t(1) << 50) / scale)
    return std::nullopt;
  return v * scale;
}

std::optional<uint32_t> count(std::string_view s) {
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v == 0) return std::nullopt;
  return v;
}

}  // namespace

bool isQuotaFlag(std::string_view flag) {
  for (const char* f : {"--writes-per-second", "--write-burst", "--reads-per-second", "--read-burst",
                        "--bytes-per-day", "--listeners-per-device",
                        "--connections-per-device", "--connections-per-address", "--new-devices-per-address-hour",
                        "--waiting-output-per-device", "--waiting-output-total"})
    if (flag == f) return true;
  return false;
}

std::optional<std::string> parseQuotaOption(std::string_view flag, std::string_view value, QuotaOptions& o) {
  if (!isQuotaFlag(flag)) return std::nullopt;
  const std::string refused = std::string(flag) + " wants a whole number above 0, not " + std::string(value);
  const bool isSize = flag == "--bytes-per-day" || flag == "--waiting-output-per-device" || flag == "--waiting-output-total";
  if (isSize) {
    const auto v = size(value);
    if (!v) return std::string(flag) + " wants a size above 0 (16m, 1g), not " + std::string(value);
    (flag == "--bytes-per-day" ? o.bytesPerDay : flag == "--waiting-output-total" ? o.waitingOutputTotal : o.waitingOutputPerDevice) = *v;
    return "";
  }
  const auto v = count(value);
  if (!v) return refused;
  if (flag == "--writes-per-second") o.writesPerSecond = *v;
  else if (flag == "--write-burst") o.writeBurst = *v;
  else if (flag == "--reads-per-second") o.readsPerSecond = *v;
  else if (flag == "--read-burst") o.readBurst = *v;
  else if (flag == "--listeners-per-device") o.listenersPerDevice = *v;
  else if (flag == "--connections-per-device") o.connectionsPerDevice = *v;
  else if (flag == "--connections-per-address") o.connectionsPerAddress = *v;
  else if (flag == "--new-devices-per-address-hour") o.newDevicesPerAddressHour = *v;
  return "";
}

std::string addressGroup(std::string_view address) {
  boost::system::error_code ec;
  auto a = boost::asio::ip::make_address(std::string(address), ec);
  if (ec) return std::string(address);
  if (a.is_v6() && a.to_v6().is_v4_mapped()) a = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  if (a.is_v4()) return a.to_string();
  auto bytes = a.to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

uint64_t writtenBytes(const TreePath& path, const NodePtr& value) {
  return joinPath(path).size() + (value ? measureTree(value).bytes : 0);
}

void TokenBucket::refill(SteadyTime now) {
  if (now <= last_) return;
  tokens_ = std::min(burst_, tokens_ + rate_ * std::chrono::duration<double>(now - last_).count());
  last_ = now;
}

bool TokenBucket::take(SteadyTime now) {
  refill(now);
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

bool TokenBucket::full(SteadyTime now) const {
  return tokens_ + rate_ * std::chrono::duration<double>(now - last_).count() >= burst_;
}

// ---- the counters in Redis -------------------------------------------------------------------

namespace {

// One counter hash of quota_functions.lua: a rolling window of `buckets` stretches of `width`.
struct Window {
  std::chrono::seconds width;
  int buckets;
};
constexpr Window kNewDevicesWindow{std::chrono::minutes(5), 12};  // the last hour
constexpr Window kBytesWindow{std::chrono::hours(1), 24};         // the last day

std::vector<std::string> quotaCommand(const std::string& key, const Window& w, uint64_t add, int64_t limit) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto bucket = std::chrono::duration_cast<std::chrono::seconds>(since).count() / w.width.count();
  const auto ttl = std::chrono::duration_cast<std::chrono::milliseconds>(w.width * (w.buckets + 1)).count();
  return {"FCALL", "qv_quota_add", "1", key, std::to_string(bucket), std::to_string(w.buckets), std::to_string(add),
          std::to_string(limit), std::to_string(ttl)};
}

class RedisQuotaStore final : public QuotaStore {
 public:
  RedisQuotaStore(RedisEndpoint endpoint, bool cluster, RedisCredentials credentials,
                  std::function<void(std::function<void()>)> post, Log& log)
      : endpoint_(std::move(endpoint)), credentials_(std::move(credentials)), post_(std::move(post)), log_(log) {
    if (cluster)
      map_ = std::make_unique<RedisClusterMap>(std::vector<RedisEndpoint>{endpoint_}, credentials_, kConnectTimeout,
                                               kCommandTimeout, log_);
    thread_ = std::thread([this] { run(); });
  }
  ~RedisQuotaStore() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  void takeNewDevice(const std::string& group, uint32_t limit, std::function<void(std::optional<bool>)> done) override {
    enqueue(quotaCommand("qv:quota:new:" + group, kNewDevicesWindow, 1, limit),
            [done = std::move(done)](const std::optional<RedisReply>& r) {
              if (!r || r->type != RedisReply::Type::kArray || r->elements.size() != 2) return done(std::nullopt);
              done(r->elements[0].integer == 1);
            });
  }

  void addWrittenBytes(const std::string& device, uint64_t bytes, std::function<void(std::optional<uint64_t>)> done) override {
    enqueue(quotaCommand("qv:quota:bytes:" + device, kBytesWindow, bytes, -1),
            [done = std::move(done)](const std::optional<RedisReply>& r) {
              if (!r || r->type != RedisReply::Type::kArray || r->elements.size() != 2 || r->elements[1].integer < 0)
                return done(std::nullopt);
              done(uint64_t(r->elements[1].integer));
            });
  }

 private:
  static constexpr std::chrono::milliseconds kConnectTimeout{2000};
  static constexpr std::chrono::milliseconds kCommandTimeout{5000};

  using Answer = std::function<void(const std::optional<RedisReply>&)>;
  struct Job {
    std::vector<std::string> command;  // its key is command[3]
    Answer answer;
    std::optional<RedisReply> reply;
    // On a cluster, a node that ASK named for the job's slot while the slot moves: the job goes
    // there once, after ASKING.
    std::optional<RedisEndpoint> asked;
  };
  // The connection to one node, made again at most once a second after it failed or broke.
  struct Node {
    std::unique_ptr<RedisConnection> connection;
    std::chrono::steady_clock::time_point lastAttempt{};
  };

  void enqueue(std::vector<std::string> command, Answer answer) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back({std::move(command), std::move(answer), std::nullopt, std::nullopt});
    }
    cv_.notify_all();
  }

  static std::string whereOf(const RedisEndpoint& e) { return e.host + ":" + std::to_string(e.port); }

  // Sends every waiting job at once, each to the node that serves its key, and reads their
  // replies; on a broken connection the jobs are answered with nothing and the next batch
  // connects again. On a cluster a job that its node redirects (the slot moved, or is moving) is
  // sent once more where it now belongs.
  void run() {
    blockBrokenPipeSignal();
    while (true) {
      std::vector<Job> batch;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        batch.assign(std::make_move_iterator(jobs_.begin()), std::make_move_iterator(jobs_.end()));
        jobs_.clear();
      }
      std::vector<Job*> round;
      for (auto& job : batch) round.push_back(&job);
      for (int attempt = 0; attempt < 2 && !round.empty(); ++attempt) round = send(round, attempt == 0);
      for (auto& job : batch)
        post_([answer = std::move(job.answer), reply = std::move(job.reply)] { answer(reply); });
    }
  }

  // Sends `jobs`, each to its node; the jobs to send again (redirected, when `mayRedirect`).
  std::vector<Job*> send(const std::vector<Job*>& jobs, bool mayRedirect) {
    if (map_ && (!map_->known() || mapStale_) && std::chrono::steady_clock::now() - learnedAt_ >= std::chrono::seconds(1)) {
      learnedAt_ = std::chrono::steady_clock::now();
      mapStale_ = !map_->learn();
    }
    std::map<std::string, std::pair<RedisEndpoint, std::vector<Job*>>> byNode;
    for (Job* job : jobs) {
      std::optional<RedisEndpoint> to = endpoint_;
      if (job->asked) to = job->asked;
      else if (map_) to = map_->primaryOfSlot(redisKeySlot(job->command[3]));
      if (!to) continue;  // no primary known for its slot: unanswered
      auto& entry = byNode[whereOf(*to)];
      entry.first = *to;
      entry.second.push_back(job);
    }
    std::vector<Job*> again;
    for (auto& [where, entry] : byNode) {
      auto& [endpoint, group] = entry;
      std::vector<RedisReply> replies;
      if (!exchange(endpoint, group, replies)) {
        if (map_) mapStale_ = true;
        continue;
      }
      size_t r = 0;
      for (Job* job : group) {
        if (job->asked) ++r;  // ASKING's OK
        const bool asked = job->asked.has_value();
        job->asked.reset();
        RedisReply& reply = replies[r++];
        if (!reply.isError()) {
          job->reply = std::move(reply);
          continue;
        }
        if (auto redirect = map_ ? parseRedisRedirect(reply.text) : std::nullopt) {
          mapStale_ = true;
          if (!mayRedirect || asked) continue;
          if (redirect->kind == RedisRedirect::Kind::kAsk) {
            RedisEndpoint named = endpoint_;  // TLS and its CA as given
            named.host = redirect->host;
            named.port = redirect->port;
            job->asked = named;
          }
          if (redirect->kind == RedisRedirect::Kind::kMoved) learnedAt_ = {};  // learn the slots again at once
          if (redirect->kind == RedisRedirect::Kind::kMoved || redirect->kind == RedisRedirect::Kind::kAsk)
            again.push_back(job);
          continue;
        }
        noteError(reply.text);
      }
    }
    return again;
  }

  // Sends `group` on the node's connection (made first when there is none) and reads a reply for
  // each command; false when the connection can't be made or broke.
  bool exchange(const RedisEndpoint& endpoint, const std::vector<Job*>& group, std::vector<RedisReply>& replies) {
    Node& node = nodes_[whereOf(endpoint)];
    std::string error;
    if (!node.connection) {
      if (std::chrono::steady_clock::now() - node.lastAttempt < std::chrono::seconds(1)) return false;
      node.lastAttempt = std::chrono::steady_clock::now();
      node.connection = RedisConnection::open(endpoint, credentials_, kConnectTimeout, kCommandTimeout, error);
      if (!node.connection) {
        log_.warning("service: the quota counters in Redis can't be reached at " + whereOf(endpoint) + ": " + error);
        return false;
      }
    }
    size_t expected = 0;
    for (Job* job : group) {
      if (job->asked) {
        node.connection->append({"ASKING"});
        ++expected;
      }
      node.connection->append(job->command);
      ++expected;
    }
    bool ok = node.connection->flush(error);
    while (ok && replies.size() < expected) {
      pollfd fd{node.connection->fd(), POLLIN, 0};
      ok = ::poll(&fd, 1, int(kCommandTimeout.count())) > 0 && node.connection->receive(replies, error);
      if (!ok && error.empty()) error = "no answer";
    }
    if (!ok) {
      log_.warning("service: the connection for the quota counters broke: " + error);
      node.connection.reset();
    }
    return ok;
  }

  // Once per kind of error, not once per call: a server without the functions loaded answers
  // every call alike.
  void noteError(const std::string& text) {
    if (text == lastError_) return;
    lastError_ = text;
    log_.error("service: Redis refused a quota count, so this process counts on its own (are the quota functions "
               "loaded? scripts/redis-setup.sh loads them): " + text);
  }

  const RedisEndpoint endpoint_;
  const RedisCredentials credentials_;
  const std::function<void(std::function<void()>)> post_;
  Log& log_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  // The I/O thread's own.
  std::unique_ptr<RedisClusterMap> map_;  // on a cluster: where each counter's slot is served
  bool mapStale_ = false;
  std::chrono::steady_clock::time_point learnedAt_{};
  std::map<std::string, Node> nodes_;  // by host:port
  std::string lastError_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<QuotaStore> redisQuotaStore(const RedisEndpoint& endpoint, bool cluster,
                                            const RedisCredentials& credentials,
                                            std::function<void(std::function<void()>)> post, Log& log) {
  return std::make_unique<RedisQuotaStore>(endpoint, cluster, credentials, std::move(post), log);
}

// ---- the limits ------------------------------------------------------------------------------

Quotas::Quotas(QuotaOptions options, QuotaStore& store, Log& log, Now now)
    : options_(options), store_(store), log_(log), now_(std::move(now)) {}

Quotas::Device& Quotas::device(const std::string& id) {
  auto [it, made] = devices_.try_emplace(id);
  return it->second;
}

bool Quotas::admitConnection(const std::string& address) {
  auto& n = addresses_[addressGroup(address)];
  if (n >= options_.connectionsPerAddress) return false;
  ++n;
  return true;
}

void Quotas::releaseConnection(const std::string& address) {
  auto it = addresses_.find(addressGroup(address));
  if (it == addresses_.end()) return;
  if (--it->second == 0) addresses_.erase(it);
}

void Quotas::mayMakeDevice(const std::string& address, std::function<void(bool)> done) {
  const std::string group = addressGroup(address);
  store_.takeNewDevice(group, options_.newDevicesPerAddressHour, [this, group, done = std::move(done)](std::optional<bool> may) {
    if (!may) may = takeLocalNewDevice(group);
    if (!*may) log_.warning("service: " + group + " asked for more new device identities than an hour allows");
    done(*may);
  });
}

// While the shared count can't be had (Redis away, or a Redis set up before the quota functions
// came), this process counts the identities it made itself.
bool Quotas::takeLocalNewDevice(const std::string& group) {
  auto& made = localNewDevices_[group];
  const SteadyTime now = now_();
  while (!made.empty() && now - made.front() >= std::chrono::hours(1)) made.pop_front();
  if (made.size() >= options_.newDevicesPerAddressHour) return false;
  made.push_back(now);
  return true;
}

bool Quotas::admitDevice(const std::string& id) {
  Device& d = device(id);
  if (d.connections >= options_.connectionsPerDevice) return false;
  if (d.connections++ == 0 && !d.reporting) report(id, d);  // the day's total so far, from the shared count
  return true;
}

void Quotas::releaseDevice(const std::string& id) {
  auto it = devices_.find(id);
  if (it != devices_.end() && it->second.connections > 0) --it->second.connections;
}

std::optional<std::string> Quotas::admitWrite(const std::string& id, uint64_t bytes) {
  Device& d = device(id);
  const SteadyTime now = now_();
  if (!d.bucket) d.bucket.emplace(options_.writesPerSecond, double(options_.writeBurst), now);
  if (d.dayBytes + d.inFlight + d.unreported + bytes > options_.bytesPerDay) {
    d.refusedForBytes = true;
    return "the device wrote all the " + std::to_string(options_.bytesPerDay) + " bytes a day allows";
  }
  if (!d.bucket->take(now))
    return "the device writes faster than " + std::to_string(int64_t(options_.writesPerSecond)) + " writes a second";
  if (d.unreported == 0 && bytes > 0) countDueAt(id, now + kReportAfter);
  d.unreported += bytes;
  if (d.unreported >= kReportAtBytes && !d.reporting) report(id, d);
  return std::nullopt;
}

std::optional<std::string> Quotas::admitRead(const std::string& id) {
  Device& d = device(id);
  const SteadyTime now = now_();
  if (!d.readBucket) d.readBucket.emplace(options_.readsPerSecond, double(options_.readBurst), now);
  if (!d.readBucket->take(now))
    return "the device reads faster than " + std::to_string(int64_t(options_.readsPerSecond)) + " reads a second";
  return std::nullopt;
}

void Quotas::report(const std::string& id, Device& d) {
  d.reporting = true;
  d.refusedForBytes = false;
  d.inFlight = d.unreported;
  d.unreported = 0;
  store_.addWrittenBytes(id, d.inFlight, [this, id](std::optional<uint64_t> total) {
    auto it = devices_.find(id);
    if (it == devices_.end()) return;
    Device& d = it->second;
    // Without an answer the bytes still count here, until the store answers again.
    d.dayBytes = total ? *total : d.dayBytes + d.inFlight;
    d.inFlight = 0;
    d.reporting = false;
  });
}

bool Quotas::admitListener(const std::string& id) {
  Device& d = device(id);
  if (d.listeners >= options_.listenersPerDevice) return false;
  ++d.listeners;
  return true;
}

void Quotas::releaseListeners(const std::string& id, size_t n) {
  auto it = devices_.find(id);
  if (it != devices_.end()) it->second.listeners -= uint32_t(std::min<size_t>(n, it->second.listeners));
}

std::optional<Quotas::Shed> Quotas::chargeOutput(const std::string& id, uint64_t bytes) {
  waitingOutput_ += bytes;
  if (!id.empty()) {
    Device& d = device(id);
    d.waitingOutput += bytes;
    if (d.waitingOutput > options_.waitingOutputPerDevice) return Shed{id, true};
  }
  if (waitingOutput_ <= options_.waitingOutputTotal) return std::nullopt;
  // The identity that holds the most goes, not the one whose answer happened to come last.
  const std::string* largest = nullptr;
  uint64_t most = 0;
  for (const auto& [other, d] : devices_)
    if (d.waitingOutput > most) most = d.waitingOutput, largest = &other;
  if (!largest) return std::nullopt;
  return Shed{*largest, false};
}

void Quotas::releaseOutput(const std::string& id, uint64_t bytes) {
  waitingOutput_ -= std::min(waitingOutput_, bytes);
  if (id.empty()) return;
  auto it = devices_.find(id);
  if (it != devices_.end()) it->second.waitingOutput -= std::min(it->second.waitingOutput, bytes);
}

void Quotas::countDueAt(const std::string& id, SteadyTime due) { due_.emplace(due, id); }

// Each process once sent every identity's count at each second's tick: with thousands of players
// on a process that was thousands of quota calls at once, and every live-match signal behind them
// in Redis waited up to some 50 ms. Now each count leaves when it is due, as spread out as the
// writes were; what a process holds back stays under 64 KiB an identity, as before.
void Quotas::sendDueCounts() {
  const SteadyTime now = now_();
  while (!due_.empty() && due_.top().first <= now) {
    const std::string id = due_.top().second;
    due_.pop();
    auto it = devices_.find(id);
    if (it == devices_.end() || it->second.unreported == 0) continue;
    // One count at a time per identity: the next goes a little later.
    if (it->second.reporting) countDueAt(id, now + std::chrono::seconds(1));
    else report(id, it->second);
  }
}

void Quotas::tick() {
  sendDueCounts();
  const SteadyTime now = now_();
  for (auto it = devices_.begin(); it != devices_.end();) {
    Device& d = it->second;
    // A device refused for its bytes hears again how much its last 24 hours hold: older writes
    // leave the window.
    if (d.refusedForBytes && !d.reporting) report(it->first, d);
    const bool idle = d.connections == 0 && d.listeners == 0 && d.waitingOutput == 0 && d.unreported == 0 &&
                      !d.reporting && (!d.bucket || d.bucket->full(now)) &&
                      (!d.readBucket || d.readBucket->full(now));
    it = idle ? devices_.erase(it) : std::next(it);
  }
  for (auto it = localNewDevices_.begin(); it != localNewDevices_.end();) {
    auto& made = it->second;
    while (!made.empty() && now - made.front() >= std::chrono::hours(1)) made.pop_front();
    it = made.empty() ? localNewDevices_.erase(it) : std::next(it);
  }
}

}  // namespace quorvalle::server
