// A failover on a Redis Cluster of the test's own (scripts/local-cluster.sh): the primary serving a
// live match's node is killed while two devices play on it, and its replica takes over. Skipped
// when redis-server can't be started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The match: A writes its move (round r) and logs it under moves/r; B answers each move it hears
// of; A plays the next round once it hears the answer. The primary of the match's slot is killed
// a third of the way in. Both devices must find the new primary, resubscribe and read the match
// anew, and play every round; of the moves the cluster confirmed, none may be lost but those
// confirmed in the instant before the kill (asynchronous replication, docs/redis.md).
TEST(RedisClusterFailover, ALiveMatchGoesOnOnTheReplicaAndLosesNoMoveConfirmedBeforeTheKill) {
  std::string why;
  auto process = testing::RedisClusterProcess::launch(why);
  if (!process) GTEST_SKIP() << why;
  const testing::RedisTestCluster& cluster = process->cluster();
  auto connect = [&](testing::TestDevice& device) {
    device.db = std::make_unique<RedisClusterTreeDatabase>(testing::redisClusterTestOptions(cluster, cluster.game),
                                                           device.queue, device.log, device.clock);
  };
  testing::TestDevice a, b;
  connect(a);
  connect(b);
  const std::string match = testing::uniqueKey("failover");
  constexpr int kRounds = 60;
  constexpr int kKillAt = 20;

  int answered = 0;  // the last answer A heard
  ListenerHandle answers = a.db->reference(match + "/answer").onValueChanged([&](const TreeSnapshot& s) {
    if (s.exists()) answered = std::stoi(s.text());
  });
  ListenerHandle moves = b.db->reference(match + "/move").onValueChanged([&](const TreeSnapshot& s) {
    if (s.exists()) b.db->reference(match + "/answer").setValue(s.text());
  });
  ASSERT_TRUE(a.settle() && b.settle());

  std::map<int, SteadyClock::time_point> confirmed;  // move -> when the cluster confirmed its log entry
  SteadyClock::time_point killedAt{};
  const auto deadline = SteadyClock::now() + std::chrono::seconds(60);
  for (int round = 1; round <= kRounds; ++round) {
    a.db->reference(match + "/moves/" + std::to_string(round)).setValue(int64_t(round), [&, round](bool stored) {
      if (stored) confirmed[round] = SteadyClock::now();
    });
    a.db->reference(match + "/move").setValue(std::to_string(round));
    // Both devices' queues run as their frames would, until A hears the answer.
    bool heard = false;
    while (!heard && SteadyClock::now() < deadline) {
      b.queue.drain();
      heard = testing::drainUntil(a.queue, [&] { return answered == round; }, std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(heard) << "round " << round << " never got its answer";
    if (round == kKillAt) {
      const uint16_t primary = process->primaryOf(match, why);
      ASSERT_NE(primary, 0) << why;
      ASSERT_TRUE(process->kill(primary));
      killedAt = SteadyClock::now();
    }
  }
  ASSERT_TRUE(a.settle() && b.settle());

  // What the cluster holds now, read by a device that joins after the failover.
  testing::TestDevice reader;
  connect(reader);
  ReadResult stored;
  reader.db->reference(match).read([&](const ReadResult& r) { stored = r; });
  ASSERT_TRUE(reader.settle());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->child("move").text(), std::to_string(kRounds));
  EXPECT_EQ(stored->child("answer").text(), std::to_string(kRounds));
  int lost = 0;
  for (const auto& [round, at] : confirmed) {
    if (stored->child("moves").child(std::to_string(round)).exists()) continue;
    ++lost;
    // Only a write confirmed just before the kill may miss its replica.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(killedAt - at).count(), 1000)
        << "move " << round << " was confirmed long before the kill and is gone";
    EXPECT_LE(at, killedAt) << "move " << round << " was confirmed by the new primary and is gone";
  }
  EXPECT_EQ(confirmed.size(), size_t(kRounds));
  std::printf("failover: %zu moves confirmed, %d of them lost\n", confirmed.size(), lost);
}

}  // namespace
}  // namespace quorvalle
