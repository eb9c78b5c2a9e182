// The service's limits on what one device identity, and one address, may take from it: so a game
// with a valid identity can't flood Redis with writes, fill its memory, or fill this server's
// memory with listeners, connections and answers it never reads. docs/service.md lists them.
//
//   write rate        sets, removes and update attempts of one identity: a token bucket, per
//                     process (a check in Redis before every write would add a round trip to every
//                     live-match signal; the identity's connections per process are few, so its
//                     rate across a fleet stays within a few times the bucket's)
//   bytes a day       what one identity's writes put in the store (path, keys and texts; a number
//                     counts 8) in the last 24 hours, counted in Redis so every process sees it
//   listeners         of one identity across its connections to this process
//   connections       per identity and per address (an IPv6 address counts by its /64)
//   new identities    made from one address in the last hour, counted in Redis
//   waiting output    answers and events a game does not read: per identity, and in all
//
// Used on the service's I/O thread only; the shared counters answer on it (QuotaStore).
#pragma once

#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/treedb/redis_connection.h"
#include "platform/treedb/tree_keys.h"
#include "platform/treedb/tree_node.h"

namespace quorvalle::server {

struct QuotaOptions {
  // Measured in the scenarios, played faster than anyone plays (docs/service.md): a whole combo
  // match is 126 writes and 6.3 KB of one device, 18 writes in its busiest second; a posted
  // game's results 24 writes at once; a game keeps 7 listeners at most.
  double writesPerSecond = 20;
  uint32_t writeBurst = 200;
  // Reads and listens: every one makes the server read the node whole from Redis. A player
  // going through the boards reads far more than it writes: the boards scenario, played faster
  // than anyone plays, needs 200–300 reads in three seconds (at 200 at once its hall of fame
  // read was refused and showed nobody), so the bucket holds several such visits.
  double readsPerSecond = 100;
  uint32_t readBurst = 2000;
  uint64_t bytesPerDay = 2u << 20;
  uint32_t listenersPerDevice = 64;
  uint32_t connectionsPerDevice = 4;
  uint32_t connectionsPerAddress = 256;
  uint32_t newDevicesPerAddressHour = 20;
  uint64_t waitingOutputPerDevice = 256u << 20;
  uint64_t waitingOutputTotal = 1u << 30;
};

// Reads one quota option (`--writes-per-second` …) into `o`. Empty when `flag` is none of them;
// otherwise "" when taken, or why the value is refused.
std::optional<std::string> parseQuotaOption(std::string_view flag, std::string_view value, QuotaOptions& o);
inline constexpr const char* kQuotaUsage =
    "Limits (docs/service.md):\n"
    "                        [--writes-per-second N] [--write-burst N] [--bytes-per-day N]\n"
    "                        [--reads-per-second N] [--read-burst N]\n"
    "                        [--listeners-per-device N] [--connections-per-device N] [--connections-per-address N]\n"
    "                        [--new-devices-per-address-hour N] [--waiting-output-per-device N] [--waiting-output-total N]\n"
    "(sizes take k, m or g: 16m)\n";
bool isQuotaFlag(std::string_view flag);

// The part of an address the per-address limits count by: an IPv4 address whole (also one
// written as IPv6), an IPv6 address by its first 64 bits, the network one device gets.
std::string addressGroup(std::string_view address);

// What a write at `path` of `value` (nullptr: a remove) counts against the bytes a day.
uint64_t writtenBytes(const TreePath& path, const NodePtr& value);

using SteadyTime = std::chrono::steady_clock::time_point;

// Refills `rate` tokens a second up to `burst`; a write takes one.
class TokenBucket {
 public:
  TokenBucket(double rate, double burst, SteadyTime now) : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}
  bool take(SteadyTime now);
  // Full again: a bucket left alone this long is no different from a new one.
  bool full(SteadyTime now) const;

 private:
  void refill(SteadyTime now);
  double rate_, burst_, tokens_;
  SteadyTime last_;
};

// The counters every service process shares. The answers come on the service's I/O thread.
class QuotaStore {
 public:
  virtual ~QuotaStore() = default;
  // Counts a new identity from `group` unless `limit` were made in the last hour: whether it may
  // be made (nullopt: the store can't be asked now).
  virtual void takeNewDevice(const std::string& group, uint32_t limit, std::function<void(std::optional<bool>)> done) = 0;
  // Adds `bytes` to what `device` wrote in the last 24 hours: the total (nullopt: unknown now).
  virtual void addWrittenBytes(const std::string& device, uint64_t bytes,
                               std::function<void(std::optional<uint64_t>)> done) = 0;
};

// The counters in Redis, through the quorvalle_quota functions (server/quota_functions.lua) on a
// connection and thread of their own; `post` runs an answer on the I/O thread. On a Redis Cluster
// (`cluster`, `endpoint` one of its nodes) each counter goes to the primary serving its key's
// slot, one connection per primary.
std::unique_ptr<QuotaStore> redisQuotaStore(const RedisEndpoint& endpoint, bool cluster, const RedisCredentials& credentials,
                                            std::function<void(std::function<void()>)> post, Log& log);

class Quotas {
 public:
  using Now = std::function<SteadyTime()>;
  Quotas(QuotaOptions options, QuotaStore& store, Log& log, Now now = [] { return std::chrono::steady_clock::now(); });

  const QuotaOptions& options() const { return options_; }

  // A connection from `address` (accepted before any handshake); false when its group holds
  // all it may. Every admitted connection is released once.
  bool admitConnection(const std::string& address);
  void releaseConnection(const std::string& address);

  // A game asks for a new identity from `address`: whether it may have one.
  void mayMakeDevice(const std::string& address, std::function<void(bool)> done);

  // A welcomed connection of `device`; false when the identity holds all its connections.
  bool admitDevice(const std::string& device);
  void releaseDevice(const std::string& device);

  // Why a write of `bytes` by `device` is refused, or nothing: it is counted.
  std::optional<std::string> admitWrite(const std::string& device, uint64_t bytes);
  // Why a read (or a listen, which reads the node first) by `device` is refused, or nothing.
  std::optional<std::string> admitRead(const std::string& device);

  bool admitListener(const std::string& device);
  void releaseListeners(const std::string& device, size_t count);

  // Output that waits for a game of `device` ("" before the welcome). Returns the identity whose
  // connections must go to keep the limits: `device` over its own allowance, or, past the total,
  // the identity holding the most. Released as it is sent or dropped.
  struct Shed {
    std::string device;
    bool overOwnAllowance = false;  // else: the server's total, and it holds the most
    bool operator==(const Shed&) const = default;
  };
  std::optional<Shed> chargeOutput(const std::string& device, uint64_t bytes);
  void releaseOutput(const std::string& device, uint64_t bytes);

  // Sends the counts that are due to the shared store: an identity's bytes go there once its
  // oldest unsent write is kReportAfter old (at once past 64 KiB). Called often (every 100 ms), so
  // the counts leave as spread out over time as the writes came, never all in one burst.
  void sendDueCounts();
  // Every second or so: sends the due counts, and a refused identity's again; forgets identities
  // with nothing left to remember.
  void tick();

  // How long an identity's small writes wait before their count goes to the shared store.
  static constexpr std::chrono::seconds kReportAfter{10};

 private:
  struct Device {
    uint32_t connections = 0;
    uint32_t listeners = 0;
    uint64_t waitingOutput = 0;
    std::optional<TokenBucket> bucket;
    std::optional<TokenBucket> readBucket;
    uint64_t unreported = 0;  // written since the last count was sent
    uint64_t inFlight = 0;    // sent, not yet answered
    uint64_t dayBytes = 0;    // the shared total when last heard
    bool reporting = false;   // a count is out (one at a time per identity)
    bool refusedForBytes = false;
  };
  Device& device(const std::string& id);
  void report(const std::string& id, Device& d);
  bool takeLocalNewDevice(const std::string& group);
  void countDueAt(const std::string& id, SteadyTime due);

  const QuotaOptions options_;
  QuotaStore& store_;
  Log& log_;
  Now now_;
  std::map<std::string, Device> devices_;
  std::map<std::string, uint32_t> addresses_;
  std::map<std::string, std::deque<SteadyTime>> localNewDevices_;
  uint64_t waitingOutput_ = 0;
  // When each identity's unsent bytes are due, soonest first (an identity may be listed more
  // than once; a due entry with nothing unsent is dropped).
  std::priority_queue<std::pair<SteadyTime, std::string>, std::vector<std::pair<SteadyTime, std::string>>,
                      std::greater<>>
      due_;
};

}  // namespace quorvalle::server
