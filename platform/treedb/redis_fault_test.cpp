// The Redis server goes away and comes back while two devices listen. Runs a redis-server of its
// own (restarting the shared one would disturb the other tests); needs the Redis test
// environment like every Redis test (QUORVALLE_TEST_REDIS, see scripts/ci-redis.sh).
#include <gtest/gtest.h>

#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using testing::TestDevice;

struct Watcher {
  std::vector<std::string> seen;  // texts of the watched node, one per delivery
  bool lastIs(const std::string& text) const { return !seen.empty() && seen.back() == text; }
};

std::unique_ptr<TestDevice> deviceAs(const testing::RedisServerProcess& server, const RedisCredentials& who) {
  auto device = std::make_unique<TestDevice>();
  device->db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(server.endpoint(), who), device->queue,
                                                   device->log, device->clock);
  return device;
}

TEST(RedisFaults, ListenersResynchroniseAfterTheServerRestartsAndReceiveWhatTheyMissed) {
  std::string why;
  if (!testing::redisTestServer(why)) GTEST_SKIP() << why;
  auto server = testing::RedisServerProcess::launch(why);
  ASSERT_TRUE(server) << why;
  // Two game users, so the test can keep one device out while the other plays on.
  const auto userA = server->setUpGameUser("quorvalle-a", why);
  ASSERT_TRUE(userA) << why;
  const auto userB = server->setUpGameUser("quorvalle-b", why);
  ASSERT_TRUE(userB) << why;

  auto a = deviceAs(*server, *userA);
  auto b = deviceAs(*server, *userB);
  const std::string signal = "P1GBP2US/nextRound/nextRound";
  Watcher seenA, seenB;
  ListenerHandle la = a->db->reference(signal).onValueChanged([&](const TreeSnapshot& s) { seenA.seen.push_back(s.text()); });
  ListenerHandle lb = b->db->reference(signal).onValueChanged([&](const TreeSnapshot& s) { seenB.seen.push_back(s.text()); });
  ASSERT_TRUE(a->settle() && b->settle());
  a->db->reference(signal).setValue("No");
  ASSERT_TRUE(a->settle() && b->settle() && a->settle());
  ASSERT_TRUE(seenA.lastIs("No") && seenB.lastIs("No"));

  // Player A's next logins are refused, then the server restarts with its data and users.
  auto off = server->admin({"ACL", "SETUSER", "quorvalle-a", "off"}, why);
  ASSERT_TRUE(off && !off->isError());
  auto saved = server->admin({"ACL", "SAVE"}, why);
  ASSERT_TRUE(saved && !saved->isError());
  ASSERT_TRUE(server->stop(why)) << why;

  // Offline, the game goes on: writes are dropped with a log line and reads fail.
  auto* redisA = static_cast<RedisTreeDatabase*>(a->db.get());
  ASSERT_TRUE(testing::drainUntil(a->queue, [&] { return !redisA->online(); }));
  a->db->reference(signal).setValue("written offline");
  bool readCalled = false;
  ReadResult offlineRead = TreeSnapshot();
  a->db->reference(signal).read([&](const ReadResult& r) {
    readCalled = true;
    offlineRead = r;
  });
  ASSERT_TRUE(a->settle());
  EXPECT_TRUE(a->log.contains("lost the connection", LogLevel::kWarning));
  EXPECT_TRUE(a->log.contains("dropped the write to " + signal, LogLevel::kWarning));
  EXPECT_TRUE(readCalled);
  EXPECT_FALSE(offlineRead.has_value());

  ASSERT_TRUE(server->start(why)) << why;

  // A third device changes the signal while A is still kept out.
  auto c = deviceAs(*server, *userB);
  c->db->reference(signal).setValue("yes");
  ASSERT_TRUE(c->settle());
  EXPECT_FALSE(c->log.contains("", LogLevel::kWarning));
  ASSERT_TRUE(testing::drainUntil(b->queue, [&] { return seenB.lastIs("yes"); }));
  ASSERT_TRUE(a->settle());
  EXPECT_TRUE(seenA.lastIs("No")) << "A is still offline";

  // A is let in again: its listener reads the node anew and gets the change it missed.
  auto on = server->admin({"ACL", "SETUSER", "quorvalle-a", "on"}, why);
  ASSERT_TRUE(on && !on->isError());
  ASSERT_TRUE(testing::drainUntil(a->queue, [&] { return seenA.lastIs("yes"); }));
  EXPECT_EQ(seenA.seen, (std::vector<std::string>{"", "No", "yes"}));

  // And afterwards both receive new changes, from either side.
  a->db->reference(signal).setValue("No");
  ASSERT_TRUE(a->settle() && b->settle());
  EXPECT_TRUE(seenA.lastIs("No"));
  EXPECT_TRUE(seenB.lastIs("No"));
  b->db->reference(signal).setValue("again");
  ASSERT_TRUE(b->settle() && a->settle());
  EXPECT_TRUE(seenA.lastIs("again"));
  EXPECT_TRUE(seenB.lastIs("again"));
  EXPECT_EQ(seenB.seen, (std::vector<std::string>{"", "No", "yes", "No", "again"}));
}

}  // namespace
}  // namespace quorvalle
