// The service's limits: one device identity's write rate, its bytes a day as every process
// counts them, its listeners and connections, the output that waits for its games, and the new
// identities an address may make. The counters shared through Redis are tested against the
// Redis test server and the Redis test cluster.
#include "server/quotas.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/treedb/redis_cluster_map.h"
#include "platform/treedb/tree_test_support.h"
#include "server/server_options.h"

namespace quorvalle::server {
namespace {

using namespace std::chrono_literals;

// The shared counters, answering only when the test lets them (as Redis answers later), one
// store for any number of Quotas (the processes of a fleet).
class FakeStore final : public QuotaStore {
 public:
  void takeNewDevice(const std::string& group, uint32_t limit, std::function<void(std::optional<bool>)> done) override {
    pending.push_back([this, group, limit, done] {
      if (!reachable) return done(std::nullopt);
      if (made[group] >= limit) return done(false);
      ++made[group];
      done(true);
    });
  }
  void addWrittenBytes(const std::string& device, uint64_t bytes, std::function<void(std::optional<uint64_t>)> done) override {
    pending.push_back([this, device, bytes, done] {
      if (!reachable) return done(std::nullopt);
      done(written[device] += bytes);
    });
  }
  void answer() {
    while (!pending.empty()) {
      auto next = std::move(pending.front());
      pending.pop_front();
      next();
    }
  }
  bool reachable = true;
  std::map<std::string, uint32_t> made;
  std::map<std::string, uint64_t> written;
  std::deque<std::function<void()>> pending;
};

struct Fixture {
  explicit Fixture(QuotaOptions o = {}) : options(o) {}
  QuotaOptions options;
  FakeStore store;
  RecordingLog log;
  SteadyTime now{};
  Quotas make() {
    return Quotas(options, store, log, [this] { return now; });
  }
};

const std::string kDevice(32, 'a');
const std::string kOther(32, 'b');

TEST(Quotas, WritesPastTheBurstAreRefusedUntilTheBucketRefills) {
  QuotaOptions o;
  o.writesPerSecond = 10;
  o.writeBurst = 30;
  Fixture f(o);
  Quotas q = f.make();
  for (int i = 0; i < 30; ++i) ASSERT_FALSE(q.admitWrite(kDevice, 10)) << "write " << i;
  const auto refused = q.admitWrite(kDevice, 10);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("faster than 10 writes a second"), std::string::npos) << *refused;
  EXPECT_FALSE(q.admitWrite(kOther, 10)) << "another identity has a bucket of its own";
  f.now += 250ms;  // 2.5 tokens
  EXPECT_FALSE(q.admitWrite(kDevice, 10));
  EXPECT_FALSE(q.admitWrite(kDevice, 10));
  EXPECT_TRUE(q.admitWrite(kDevice, 10));
  // A reconnection does not start a new bucket: it stays while it is not full.
  q.admitDevice(kDevice);
  q.releaseDevice(kDevice);
  q.tick();
  EXPECT_TRUE(q.admitWrite(kDevice, 10));
}

// A game could read a big node, or listen to it and leave, without end: each makes the server
// read the node whole, and nothing limited them.
TEST(Quotas, ReadsPastTheirBurstAreRefusedApartFromWrites) {
  QuotaOptions o;
  o.readsPerSecond = 5;
  o.readBurst = 10;
  Fixture f(o);
  Quotas q = f.make();
  for (int i = 0; i < 10; ++i) ASSERT_FALSE(q.admitRead(kDevice)) << "read " << i;
  const auto refused = q.admitRead(kDevice);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("faster than 5 reads a second"), std::string::npos) << *refused;
  EXPECT_FALSE(q.admitWrite(kDevice, 10)) << "the writes have a bucket of their own";
  EXPECT_FALSE(q.admitRead(kOther)) << "another identity has a bucket of its own";
  f.now += 200ms;  // one token
  EXPECT_FALSE(q.admitRead(kDevice));
  EXPECT_TRUE(q.admitRead(kDevice));
  // Not forgotten while it refills.
  q.tick();
  EXPECT_TRUE(q.admitRead(kDevice));
}

// Two processes in front of one Redis: what one identity wrote through the first counts on the
// second too, once reported, and a day's budget is not filled again by going elsewhere.
TEST(Quotas, TheBytesADayAreCountedAcrossProcesses) {
  QuotaOptions o;
  o.bytesPerDay = 100'000;
  o.writeBurst = 1000;
  Fixture f(o);
  Quotas first = f.make();
  Quotas second = f.make();
  ASSERT_TRUE(first.admitDevice(kDevice));
  f.store.answer();
  for (int i = 0; i < 9; ++i) ASSERT_FALSE(first.admitWrite(kDevice, 10'000));
  // A write past what is left is refused, a smaller one still fits.
  const auto refused = first.admitWrite(kDevice, 10'001);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("100000 bytes a day"), std::string::npos) << *refused;
  EXPECT_FALSE(first.admitWrite(kDevice, 5'000));
  f.store.answer();  // the report sent once 64 KiB were written
  first.tick();
  f.store.answer();
  EXPECT_EQ(f.store.written[kDevice], 95'000u);

  ASSERT_TRUE(second.admitDevice(kDevice));  // learns the day's total on the welcome
  f.store.answer();
  EXPECT_TRUE(second.admitWrite(kDevice, 10'000));
  EXPECT_FALSE(second.admitWrite(kDevice, 5'000));
  EXPECT_FALSE(second.admitWrite(kOther, 10'000)) << "another identity has its own budget";

  // The day's first writes leave the window: the store's total falls, and a refused device hears it.
  f.store.written[kDevice] = 20'000;
  EXPECT_TRUE(second.admitWrite(kDevice, 10'000));
  second.tick();
  f.store.answer();
  EXPECT_FALSE(second.admitWrite(kDevice, 10'000));
}

TEST(Quotas, BytesGoToTheStoreAtOnceWhenManyAreWrittenBetweenTicks) {
  QuotaOptions o;
  o.writeBurst = 1000;
  Fixture f(o);
  Quotas q = f.make();
  for (int i = 0; i < 7; ++i) ASSERT_FALSE(q.admitWrite(kDevice, 10'000));
  f.store.answer();
  EXPECT_EQ(f.store.written[kDevice], 70'000u) << "reported past 64 KiB, not a tick later";
  // The store can't be reached: the bytes still count here.
  f.store.reachable = false;
  Fixture g(o);
  g.options.bytesPerDay = 50'000;
  g.store.reachable = false;
  Quotas offline = g.make();
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(offline.admitWrite(kDevice, 10'000));
  offline.tick();
  g.store.answer();
  EXPECT_TRUE(offline.admitWrite(kDevice, 1));
}

// Every identity's count once went to Redis at each second's tick, thousands of quota calls in
// one burst that held up every live-match signal behind them. A count goes when it is due: when
// the identity's oldest unsent write is kReportAfter old, each identity at its own time.
TEST(Quotas, EachIdentitysCountGoesWhenItsOldestUnsentWriteFallsDue) {
  QuotaOptions o;
  o.writeBurst = 1000;
  Fixture f(o);
  Quotas q = f.make();
  ASSERT_FALSE(q.admitWrite(kDevice, 100));
  f.now += 4s;
  ASSERT_FALSE(q.admitWrite(kOther, 200));
  ASSERT_FALSE(q.admitWrite(kDevice, 100));  // waits with the first

  struct Step {
    std::chrono::milliseconds after;  // since the first write
    uint64_t device, other;          // what the store holds then
  };
  const Step steps[] = {{1s, 0, 0}, {9900ms, 0, 0}, {10s, 200, 0}, {13900ms, 200, 0}, {14s, 200, 200}};
  const SteadyTime start = f.now - 4s;
  for (const Step& step : steps) {
    f.now = start + step.after;
    q.tick();
    q.sendDueCounts();
    f.store.answer();
    EXPECT_EQ(f.store.written[kDevice], step.device) << step.after.count() << " ms";
    EXPECT_EQ(f.store.written[kOther], step.other) << step.after.count() << " ms";
  }

  // Written while its count is out: the next count goes once that one is answered.
  ASSERT_FALSE(q.admitWrite(kDevice, 50));
  f.now += Quotas::kReportAfter;
  q.sendDueCounts();
  ASSERT_FALSE(q.admitWrite(kDevice, 25));
  f.now += Quotas::kReportAfter;
  q.sendDueCounts();  // the first is still out
  f.store.answer();
  EXPECT_EQ(f.store.written[kDevice], 250u);
  f.now += 1s;
  q.sendDueCounts();
  f.store.answer();
  EXPECT_EQ(f.store.written[kDevice], 275u);
}

TEST(Quotas, ListenersAndConnectionsAreCountedPerIdentityAcrossItsConnections) {
  QuotaOptions o;
  o.listenersPerDevice = 3;
  o.connectionsPerDevice = 2;
  Fixture f(o);
  Quotas q = f.make();
  ASSERT_TRUE(q.admitDevice(kDevice));
  ASSERT_TRUE(q.admitDevice(kDevice));
  EXPECT_FALSE(q.admitDevice(kDevice));
  EXPECT_TRUE(q.admitDevice(kOther));
  EXPECT_TRUE(q.admitListener(kDevice));  // on the first connection
  EXPECT_TRUE(q.admitListener(kDevice));  // on the second
  EXPECT_TRUE(q.admitListener(kDevice));
  EXPECT_FALSE(q.admitListener(kDevice));
  EXPECT_TRUE(q.admitListener(kOther));
  q.releaseListeners(kDevice, 2);  // the second connection closed
  q.releaseDevice(kDevice);
  EXPECT_TRUE(q.admitDevice(kDevice));
  EXPECT_TRUE(q.admitListener(kDevice));
  EXPECT_TRUE(q.admitListener(kDevice));
  EXPECT_FALSE(q.admitListener(kDevice));
}

TEST(Quotas, ConnectionsAreCountedPerAddressAndAnIpv6NetworkCountsAsOne) {
  QuotaOptions o;
  o.connectionsPerAddress = 2;
  Fixture f(o);
  Quotas q = f.make();
  ASSERT_TRUE(q.admitConnection("2001:db8:1:2::10"));
  ASSERT_TRUE(q.admitConnection("2001:db8:1:2:ffff::1"));
  EXPECT_FALSE(q.admitConnection("2001:db8:1:2:aaaa:bbbb:cccc:dddd")) << "the same /64";
  EXPECT_TRUE(q.admitConnection("2001:db8:1:3::10"));
  ASSERT_TRUE(q.admitConnection("198.51.100.7"));
  ASSERT_TRUE(q.admitConnection("::ffff:198.51.100.7"));
  EXPECT_FALSE(q.admitConnection("198.51.100.7"));
  EXPECT_TRUE(q.admitConnection("198.51.100.8"));
  q.releaseConnection("198.51.100.7");
  EXPECT_TRUE(q.admitConnection("198.51.100.7"));

  struct Case {
    const char* address;
    const char* group;
  };
  for (const Case& c : {Case{"203.0.113.9", "203.0.113.9"}, Case{"::ffff:203.0.113.9", "203.0.113.9"},
                        Case{"2001:db8::1", "2001:db8::/64"}, Case{"2001:db8:0:0:1:2:3:4", "2001:db8::/64"},
                        Case{"::1", "::/64"}})
    EXPECT_EQ(addressGroup(c.address), c.group) << c.address;
}

TEST(Quotas, NewIdentitiesPerAddressAreRefusedPastTheLimitAlsoWhenOnlyThisProcessCounts) {
  QuotaOptions o;
  o.newDevicesPerAddressHour = 2;
  Fixture f(o);
  Quotas q = f.make();
  std::vector<bool> answers;
  const auto record = [&](bool may) { answers.push_back(may); };
  for (int i = 0; i < 3; ++i) q.mayMakeDevice("2001:db8:1:2::" + std::to_string(i + 1), record);
  q.mayMakeDevice("2001:db8:9:9::1", record);
  f.store.answer();
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false, true}));
  // Without the shared count the process counts the identities it made itself.
  f.store.reachable = false;
  answers.clear();
  for (int i = 0; i < 3; ++i) q.mayMakeDevice("192.0.2.1", record);
  f.store.answer();
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
  f.now += std::chrono::minutes(61);
  q.mayMakeDevice("192.0.2.1", record);
  f.store.answer();
  EXPECT_TRUE(answers.back());
}

TEST(Quotas, OutputPastAnIdentitysAllowanceOrTheServersShedsTheIdentityHoldingIt) {
  QuotaOptions o;
  o.waitingOutputPerDevice = 1000;
  o.waitingOutputTotal = 1500;
  Fixture f(o);
  Quotas q = f.make();
  using Shed = Quotas::Shed;
  EXPECT_FALSE(q.chargeOutput(kDevice, 600));
  EXPECT_FALSE(q.chargeOutput(kDevice, 400));
  EXPECT_EQ(q.chargeOutput(kDevice, 1), (Shed{kDevice, true}));
  q.releaseOutput(kDevice, 1001);
  EXPECT_FALSE(q.chargeOutput(kDevice, 900));
  EXPECT_FALSE(q.chargeOutput(kOther, 100));
  // Past the server's total the identity holding the most goes, though the other one sent last.
  EXPECT_EQ(q.chargeOutput(kOther, 600), (Shed{kDevice, false}));
  q.releaseOutput(kDevice, 900);
  EXPECT_FALSE(q.chargeOutput("", 700)) << "before the welcome: the server's total only";
  EXPECT_EQ(q.chargeOutput("", 200), (Shed{kOther, false}));
}

TEST(Quotas, OptionsReadSizesAndRefuseZero) {
  const auto env = [](const char* name) -> const char* {
    return std::string_view(name) == "QUORVALLE_SERVICE_REDIS" ? "redis://127.0.0.1:6379" : nullptr;
  };
  auto parsed = parseServerOptions({"--bytes-per-day", "4m", "--waiting-output-total", "2g", "--writes-per-second",
                                    "50", "--connections-per-address", "1000", "--new-devices-per-address-hour", "5"},
                                   env);
  ASSERT_TRUE(std::holds_alternative<ServerOptions>(parsed)) << std::get<std::string>(parsed);
  const QuotaOptions& q = std::get<ServerOptions>(parsed).quotas;
  EXPECT_EQ(q.bytesPerDay, 4u << 20);
  EXPECT_EQ(q.waitingOutputTotal, uint64_t(2) << 30);
  EXPECT_EQ(q.writesPerSecond, 50);
  EXPECT_EQ(q.connectionsPerAddress, 1000u);
  EXPECT_EQ(q.newDevicesPerAddressHour, 5u);
  EXPECT_EQ(q.writeBurst, QuotaOptions{}.writeBurst);
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--write-burst", "0"},
                                                                {"--bytes-per-day", "0k"},
                                                                {"--bytes-per-day", "12q"},
                                                                {"--listeners-per-device", "-1"},
                                                                {"--connections-per-device", "99999999999"},
                                                                {"--waiting-output-total"}})
    EXPECT_TRUE(std::holds_alternative<std::string>(parseServerOptions(bad, env))) << ::testing::PrintToString(bad);
}

// The rolling window in Redis (quota_functions.lua), called as the game's user, as the service
// calls it: buckets named by the caller, the oldest leaving the window as new ones come.
TEST(QuotaFunctions, TheWindowCountsItsLastBucketsAndRefusesPastTheLimit) {
  std::string why;
  const auto server = testing::redisTestServer(why);
  if (!server) GTEST_SKIP() << why;
  auto redis = RedisConnection::open(server->endpoint, server->game, 2s, 5s, why);
  ASSERT_TRUE(redis) << why;
  const std::string key = "qv:quota:test:" + testing::uniqueKey("window");
  const auto add = [&](int64_t bucket, int64_t amount, int64_t limit) -> std::pair<long long, long long> {
    const auto r = redis->command({"FCALL", "qv_quota_add", "1", key, std::to_string(bucket), "3", std::to_string(amount),
                                   std::to_string(limit), "60000"},
                                  why);
    if (!r || r->type != RedisReply::Type::kArray || r->elements.size() != 2) {
      ADD_FAILURE() << (r ? r->text : why);
      return {-1, -1};
    }
    return {r->elements[0].integer, r->elements[1].integer};
  };
  using P = std::pair<long long, long long>;
  EXPECT_EQ(add(100, 5, 10), P(1, 5));
  EXPECT_EQ(add(101, 4, 10), P(1, 9));
  EXPECT_EQ(add(102, 2, 10), P(0, 9)) << "past the limit: not counted";
  EXPECT_EQ(add(102, 1, 10), P(1, 10));
  EXPECT_EQ(add(103, 0, -1), P(1, 5)) << "bucket 100 left the window of three";
  EXPECT_EQ(add(103, 7, -1), P(1, 12));
  EXPECT_EQ(add(102, 3, -1), P(1, 15)) << "a process whose clock is behind adds to the newest bucket";
  EXPECT_EQ(add(105, 0, -1), P(1, 10)) << "bucket 103 holds 7 + 3";
  EXPECT_EQ(add(110, 0, -1), P(1, 0)) << "all of them old";
  const auto bad = redis->command({"FCALL", "qv_quota_add", "1", key, "x", "3", "1", "-1", "60000"}, why);
  ASSERT_TRUE(bad);
  EXPECT_TRUE(bad->isError());
}

// The service spoke to one node of a Redis Cluster for its counters: every counter of a slot
// another primary serves was answered MOVED, and the process counted those identities on its own.
TEST(QuotaFunctions, OnAClusterEachCounterIsKeptByThePrimaryOfItsSlot) {
  std::string why;
  const auto cluster = testing::redisTestCluster(why);
  if (!cluster) GTEST_SKIP() << why;
  // One identity and one address whose counters live on each primary.
  RecordingLog log;
  RedisClusterMap map(cluster->nodes, cluster->game, 2s, 5s, log);
  ASSERT_TRUE(map.learn());
  std::map<int, std::string> deviceOn, addressOn;
  for (int i = 0; i < 1000 && (deviceOn.size() < 3 || addressOn.size() < 3); ++i) {
    const std::string device = testing::uniqueKey("device");
    deviceOn.emplace(map.shardOf(redisKeySlot("qv:quota:bytes:" + device)), device);
    const std::string address = testing::uniqueKey("address");
    addressOn.emplace(map.shardOf(redisKeySlot("qv:quota:new:" + address)), address);
  }
  ASSERT_EQ(deviceOn.size(), 3u);
  ASSERT_EQ(addressOn.size(), 3u);

  MainThreadQueue queue;
  const auto store = redisQuotaStore(cluster->nodes.front(), true, cluster->game,
                                     [&](std::function<void()> answer) { queue.post(std::move(answer)); }, log);
  std::vector<std::optional<uint64_t>> totals;
  std::vector<std::optional<bool>> made;
  for (int round = 0; round < 2; ++round) {
    for (const auto& [shard, device] : deviceOn)
      store->addWrittenBytes(device, 100, [&](std::optional<uint64_t> total) { totals.push_back(total); });
    for (const auto& [shard, address] : addressOn)
      store->takeNewDevice(address, 1, [&](std::optional<bool> may) { made.push_back(may); });
  }
  ASSERT_TRUE(testing::drainUntil(queue, [&] { return totals.size() == 6 && made.size() == 6; }));
  using Totals = std::vector<std::optional<uint64_t>>;
  using Made = std::vector<std::optional<bool>>;
  EXPECT_EQ(totals, (Totals{100, 100, 100, 200, 200, 200}));
  EXPECT_EQ(made, (Made{true, true, true, false, false, false})) << "one new identity an hour from each address";
  for (const auto& line : log.lines()) EXPECT_NE(line.level, LogLevel::kError) << line.text;
}

}  // namespace
}  // namespace quorvalle::server
