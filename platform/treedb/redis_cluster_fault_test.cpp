// A failover on a Redis Cluster of the test's own (scripts/local-cluster.sh): the primary serving a
// live match's node is killed while two devices play on it, straight on the cluster or through
// quorvalle-server in front of it, and its replica takes over. Skipped when redis-server can't be
// started.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/redis_wire.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The match: A writes its move (round r) and logs it under moves/r; B answers each move it hears
// of; A plays the next round once it hears the answer. The primary of the match's slot is killed
// after round `killAt`; when `freezeAt` is set, its replica is frozen (SIGSTOP) and cut off from
// that round on and thawed just after the kill, so the moves of those rounds reach the primary only. Both
// devices must find the new primary, resubscribe and read the match anew, and play every round.
struct FailoverMatch {
  // Both devices play through one quorvalle-server in front of the cluster (its Redis clients
  // then find the new primary; the games only see their answers and events held meanwhile).
  bool throughService = false;
  int waitReplicas = 0;
  int freezeAt = 0;
  int killAt = 20;
  // The killed node is started again after this round (a replica once more); at the kill's own
  // round, as a deployment's supervisor would, once its replica has taken the slot over (before
  // that it would come back as the primary it was, with nothing kept on disk).
  int restartAt = 0;
};

struct FailoverOutcome {
  std::map<int, SteadyClock::time_point> confirmed;  // move -> when the cluster confirmed its log entry
  std::vector<int> lost;                              // confirmed, and not on the cluster afterwards
  SteadyClock::time_point killedAt{};
};

constexpr int kRounds = 60;

void playThroughFailover(const FailoverMatch& plan, FailoverOutcome& outcome) {
  std::string why;
  auto process = testing::RedisClusterProcess::launch(why);
  if (!process) GTEST_SKIP() << why;
  const testing::RedisTestCluster& cluster = process->cluster();
  std::unique_ptr<testing::ServiceProcess> service;
  if (plan.throughService) {
    // Every device here is the tests' administrator, and a game whose answers the failover holds
    // past its command time-out connects again before the service has seen its old connection go.
    service = testing::ServiceProcess::launchOnCluster(
        cluster.nodes.front(), cluster.game, why,
        {"--redis-wait-replicas", std::to_string(plan.waitReplicas), "--connections-per-device", "64"});
    ASSERT_TRUE(service) << why;
  }
  auto connect = [&](testing::TestDevice& device) {
    if (service) {
      device.db = std::make_unique<ServiceTreeDatabase>(testing::serviceTestOptions(service->endpoint()), device.queue,
                                                        device.log, device.clock);
      return;
    }
    RedisTreeOptions options = testing::redisClusterTestOptions(cluster, cluster.game);
    options.waitReplicas = plan.waitReplicas;
    options.waitTimeout = std::chrono::milliseconds(200);
    device.db = std::make_unique<RedisClusterTreeDatabase>(options, device.queue, device.log, device.clock);
  };
  testing::TestDevice a, b;
  connect(a);
  connect(b);
  const std::string match = testing::uniqueKey("failover");

  int answered = 0;  // the last answer A heard
  ListenerHandle answers = a.db->reference(match + "/answer").onValueChanged([&](const TreeSnapshot& s) {
    if (s.exists()) answered = std::stoi(s.text());
  });
  ListenerHandle moves = b.db->reference(match + "/move").onValueChanged([&](const TreeSnapshot& s) {
    if (s.exists()) b.db->reference(match + "/answer").setValue(s.text());
  });
  ASSERT_TRUE(a.settle() && b.settle());

  // What both devices logged, for a match that stalls.
  auto printLogs = [&] {
    for (auto* device : {&a, &b})
      for (const auto& line : device->log.lines()) std::printf("%s: %s\n", device == &a ? "a" : "b", line.text.c_str());
  };
  uint16_t primary = 0, replica = 0;
  // Only a guard against a match that hangs: through the service, with a replica to wait for and
  // none there, each round of the frozen ones waits for two WAITs to time out (some 2 s each on a
  // quiet machine, several times that on a loaded one).
  const auto deadline = SteadyClock::now() + std::chrono::seconds(240);
  for (int round = 1; round <= kRounds; ++round) {
    if (round == plan.freezeAt) {
      primary = process->primaryOf(match, why);
      replica = primary ? process->replicaOf(primary, why) : 0;
      ASSERT_NE(replica, 0) << why;
      // Frozen, and cut off by its primary: what the primary stores from now on reaches no
      // replica (what was sent before waits in the frozen replica's socket and still arrives).
      ASSERT_TRUE(process->kill(replica, SIGSTOP));
      const auto cut = process->admin(primary, {"CLIENT", "KILL", "TYPE", "replica"}, why);
      ASSERT_TRUE(cut && !cut->isError()) << why;
    }
    a.db->reference(match + "/moves/" + std::to_string(round)).setValue(int64_t(round), [&, round](bool stored) {
      if (stored) outcome.confirmed[round] = SteadyClock::now();
    });
    a.db->reference(match + "/move").setValue(std::to_string(round));
    // Both devices' queues run as their frames would, until A hears the answer.
    bool heard = false;
    while (!heard && SteadyClock::now() < deadline) {
      b.queue.drain();
      heard = testing::drainUntil(a.queue, [&] { return answered == round; }, std::chrono::milliseconds(20));
    }
    if (!heard) printLogs();
    ASSERT_TRUE(heard) << "round " << round << " never got its answer";
    if (round == plan.killAt) {
      if (!primary) primary = process->primaryOf(match, why);
      ASSERT_NE(primary, 0) << why;
      ASSERT_TRUE(process->kill(primary));
      outcome.killedAt = SteadyClock::now();
      if (replica) {
        ASSERT_TRUE(process->kill(replica, SIGCONT));
      }
    }
    if (round == plan.restartAt) {
      if (round == plan.killAt) {
        const auto takenOver = SteadyClock::now() + std::chrono::seconds(60);
        uint16_t now = primary;
        while ((now == primary || now == 0) && SteadyClock::now() < takenOver) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          now = process->primaryOf(match, why);
        }
        ASSERT_NE(now, primary) << "no replica took the slot over: " << why;
      }
      ASSERT_TRUE(process->restart(primary)) << "the killed node did not come back on its port";
    }
  }
  const bool settled = a.settle() && b.settle();
  if (!settled) printLogs();
  ASSERT_TRUE(settled);

  // What the cluster holds now, read by a device that joins after the failover.
  testing::TestDevice reader;
  connect(reader);
  ReadResult stored;
  reader.db->reference(match).read([&](const ReadResult& r) { stored = r; });
  ASSERT_TRUE(reader.settle());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->child("move").text(), std::to_string(kRounds));
  EXPECT_EQ(stored->child("answer").text(), std::to_string(kRounds));
  for (const auto& [round, at] : outcome.confirmed) {
    if (!stored->child("moves").child(std::to_string(round)).exists()) outcome.lost.push_back(round);
  }
  EXPECT_EQ(outcome.confirmed.size(), size_t(kRounds));
  std::printf("failover (%s, waitReplicas %d): %zu moves confirmed, %zu of them lost\n",
              plan.throughService ? "through the service" : "straight on the cluster", plan.waitReplicas,
              outcome.confirmed.size(), outcome.lost.size());
}

// Of the moves the cluster confirmed, none may be lost but those confirmed in the instant before
// the kill (asynchronous replication, docs/redis.md).
void expectOnlyMovesConfirmedJustBeforeTheKillLost(FailoverOutcome& outcome) {
  for (int round : outcome.lost) {
    const SteadyClock::time_point at = outcome.confirmed[round];
    // Only a write confirmed just before the kill may miss its replica.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(outcome.killedAt - at).count(), 1000)
        << "move " << round << " was confirmed long before the kill and is gone";
    EXPECT_LE(at, outcome.killedAt) << "move " << round << " was confirmed by the new primary and is gone";
  }
}

TEST(RedisClusterFailover, ALiveMatchGoesOnOnTheReplicaAndLosesNoMoveConfirmedBeforeTheKill) {
  FailoverOutcome outcome;
  playThroughFailover(FailoverMatch{}, outcome);
  if (IsSkipped() || HasFatalFailure()) return;
  expectOnlyMovesConfirmedJustBeforeTheKillLost(outcome);
}

// The service's Redis clients follow the failover as the game's own would: the two games stay
// connected to the service, their moves and answers wait in it, and the match completes.
TEST(RedisClusterFailover, ALiveMatchThroughTheServiceGoesOnOnTheReplica) {
  FailoverOutcome outcome;
  playThroughFailover(FailoverMatch{.throughService = true}, outcome);
  if (IsSkipped() || HasFatalFailure()) return;
  expectOnlyMovesConfirmedJustBeforeTheKillLost(outcome);
}

// Without waiting for a replica, the moves of the rounds played while the replica was frozen were
// confirmed by the primary alone and die with it. Waiting for one replica, they stay unconfirmed
// until the new primary has them (sent again after the failover) and a replica of it does (the
// killed node, started again as the deployment's supervisor would): not one confirmed move is lost.
// The same with the service waiting for a replica (--redis-wait-replicas 1): a game is told its
// move is stored only once a replica holds it.
TEST(RedisClusterFailover, WaitingForAReplicaLosesNoConfirmedMoveWhenTheReplicaLagged) {
  for (const bool throughService : {false, true}) {
    SCOPED_TRACE(throughService ? "through the service" : "straight on the cluster");
    FailoverOutcome outcome;
    playThroughFailover(
        FailoverMatch{.throughService = throughService, .waitReplicas = 1, .freezeAt = 18, .killAt = 21, .restartAt = 21},
        outcome);
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_TRUE(outcome.lost.empty()) << "first lost move: " << outcome.lost.front();
    // The frozen rounds were confirmed only after the kill, by the replica that took over.
    for (int round = 18; round <= 21; ++round) EXPECT_GT(outcome.confirmed[round], outcome.killedAt) << round;
  }
}

// A game that listened to a node another game of its service's Redis client listened to already
// heard nothing of it while a write of that client waited for a replica: it waited for every
// operation of the client to be answered, and the write waits for as long as the replica is
// away. In a failover a game whose answers that held came back, listened again, waited again,
// and never heard the other player's move.
TEST(RedisClusterFailover, AGameJoiningAListenedNodeThroughTheServiceHearsItWhileAWriteWaitsForTheReplica) {
  std::string why;
  auto process = testing::RedisClusterProcess::launch(why);
  if (!process) GTEST_SKIP() << why;
  const testing::RedisTestCluster& cluster = process->cluster();
  // One Redis client, so both games listen through the same one.
  auto service = testing::ServiceProcess::launchOnCluster(cluster.nodes.front(), cluster.game, why,
                                                          {"--redis-wait-replicas", "1", "--redis-clients", "1"});
  ASSERT_TRUE(service) << why;
  testing::TestDevice a, b;
  for (auto* device : {&a, &b})
    device->db = std::make_unique<ServiceTreeDatabase>(testing::serviceTestOptions(service->endpoint()), device->queue,
                                                       device->log, device->clock);
  const std::string match = testing::uniqueKey("joined");
  std::string heardByA, heardByB;
  ListenerHandle onA = a.db->reference(match + "/move").onValueChanged([&](const TreeSnapshot& s) {
    if (s.exists()) heardByA = s.text();
  });
  a.db->reference(match + "/move").setValue("1");
  ASSERT_TRUE(a.settle());
  ASSERT_EQ(heardByA, "1");

  const uint16_t primary = process->primaryOf(match, why);
  const uint16_t replica = primary ? process->replicaOf(primary, why) : 0;
  ASSERT_NE(replica, 0) << why;
  // Frozen but still linked: what the primary stores from now on is never confirmed meanwhile.
  ASSERT_TRUE(process->kill(replica, SIGSTOP));
  a.db->reference(match + "/move").setValue("2");
  ASSERT_TRUE(testing::drainUntil(a.queue, [&] { return heardByA == "2"; })) << "A hears its own move";
  ListenerHandle onB = b.db->reference(match + "/move").onValueChanged([&](const TreeSnapshot& s) {
    if (s.exists()) heardByB = s.text();
  });
  EXPECT_TRUE(testing::drainUntil(b.queue, [&] { return heardByB == "2"; })) << "B heard " << heardByB;
  ASSERT_TRUE(process->kill(replica, SIGCONT));
  EXPECT_TRUE(a.settle());
}

// The online service confirms a set sent again that another of its processes applied (the run's
// write record holds its number) before it tells the game it is stored. That confirmation waits
// for the replica as the write itself does: found on the primary alone, the set could still be
// lost with it, so it is not yet stored. A number the record does not hold is never confirmed.
TEST(RedisClusterFailover, AWriteConfirmedAgainIsStoredOnlyOnceTheReplicaHoldsIt) {
  std::string why;
  auto process = testing::RedisClusterProcess::launch(why);
  if (!process) GTEST_SKIP() << why;
  const testing::RedisTestCluster& cluster = process->cluster();
  RedisTreeOptions options = testing::redisClusterTestOptions(cluster, cluster.game);
  options.waitReplicas = 1;
  options.waitTimeout = std::chrono::milliseconds(200);
  testing::TestDevice first, second;  // two of the service's Redis clients, as in two processes
  for (auto* device : {&first, &second})
    device->db = std::make_unique<RedisClusterTreeDatabase>(options, device->queue, device->log, device->clock);
  const std::string node = testing::uniqueKey("confirmed");
  const std::string run = "0123456789abcdef0123456789abcdef";  // the game's run, as the service names it
  const std::string record = redisNamesFor(node).devices + run;
  // Both clients reach the node's primary while its replica is still there.
  first.db->reference(node + "/before").setValue("x");
  second.db->reference(node + "/other").setValue("y");
  ASSERT_TRUE(first.settle() && second.settle());

  const uint16_t primary = process->primaryOf(node, why);
  const uint16_t replica = primary ? process->replicaOf(primary, why) : 0;
  ASSERT_NE(replica, 0) << why;
  // Frozen but still linked to its primary: what the primary stores from now on it does not hold.
  ASSERT_TRUE(process->kill(replica, SIGSTOP));
  std::optional<bool> written;
  first.db->writeFor(WriteOrigin{run, 7}, first.db->reference(node + "/best"), makeTextNode("40PloverGB"),
                     [&](bool stored) { written = stored; });
  // The write has landed on the primary once its record holds its number.
  bool landed = false;
  for (int i = 0; i < 100 && !landed; ++i) {
    const auto n = process->admin(primary, {"HGET", record, "n"}, why);
    landed = n && n->type == RedisReply::Type::kString && n->text == "7";
    if (!landed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(landed) << why;

  std::optional<bool> confirmed;
  second.db->confirmWrittenFor(WriteOrigin{run, 7}, second.db->reference(node + "/best"),
                               [&](bool stored) { confirmed = stored; });
  // A few of the client's WAITs come and go meanwhile; neither is answered while the replica lacks it.
  EXPECT_FALSE(testing::drainUntil(second.queue, [&] { return confirmed.has_value(); }, std::chrono::milliseconds(1500)));
  first.queue.drain();
  EXPECT_FALSE(written.has_value());
  ASSERT_TRUE(process->kill(replica, SIGCONT));
  ASSERT_TRUE(testing::drainUntil(second.queue, [&] { return confirmed.has_value(); }));
  EXPECT_TRUE(*confirmed);
  ASSERT_TRUE(testing::drainUntil(first.queue, [&] { return written.has_value(); }));
  EXPECT_TRUE(*written);

  struct Case {
    const char* what;
    std::string writer;
    uint64_t number;
  };
  const std::vector<Case> never = {
      {"an earlier number of the run", run, 6},
      {"a number the run has not written yet", run, 8},
      {"another run", "fedcba9876543210fedcba9876543210", 7},
  };
  for (const auto& c : never) {
    SCOPED_TRACE(c.what);
    std::optional<bool> answer;
    second.db->confirmWrittenFor(WriteOrigin{c.writer, c.number}, second.db->reference(node + "/best"),
                                 [&](bool stored) { answer = stored; });
    ASSERT_TRUE(testing::drainUntil(second.queue, [&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
  }
  // Confirming wrote nothing: the node holds the one write.
  std::optional<ReadResult> held;
  second.db->reference(node + "/best").read([&](const ReadResult& r) { held = r; });
  ASSERT_TRUE(testing::drainUntil(second.queue, [&] { return held.has_value(); }));
  ASSERT_TRUE(*held);
  EXPECT_EQ((*held)->text(), "40PloverGB");
}

// A slot moved to another primary while a live match plays on a top-level node in it, as an
// administrator reshards: IMPORTING and MIGRATING, its keys MIGRATEd, then the slot given to its
// new primary. While the keys are on the new primary and the slot is still the old one's, every
// operation is answered ASK: the match must go on through it (B hears A's moves and answers, A
// counts the rounds with an atomic update, a third device reads the match) without waiting for
// the move to end, and once it has ended (MOVED), on the new primary. A device whose first write
// to the node comes while it is being moved (TRYAGAIN: the node's keys are there, its write
// record is not) lands it once the move is over.
TEST(RedisClusterResharding, ALiveMatchFollowsItsNodeToAnotherPrimaryWhileItsSlotMoves) {
  std::string why;
  auto process = testing::RedisClusterProcess::launch(why);
  if (!process) GTEST_SKIP() << why;
  const testing::RedisTestCluster& cluster = process->cluster();
  auto connect = [&](testing::TestDevice& device) {
    device.db = std::make_unique<RedisClusterTreeDatabase>(testing::redisClusterTestOptions(cluster, cluster.game),
                                                           device.queue, device.log, device.clock);
  };
  testing::TestDevice a, b, reader, late;
  connect(a);
  connect(b);
  connect(reader);
  connect(late);
  const std::string match = testing::uniqueKey("moving");
  int answered = 0;
  ListenerHandle answers = a.db->reference(match + "/answer").onValueChanged([&](const TreeSnapshot& s) {
    if (s.exists()) answered = std::stoi(s.text());
  });
  ListenerHandle moves = b.db->reference(match + "/move").onValueChanged([&](const TreeSnapshot& s) {
    if (s.exists()) b.db->reference(match + "/answer").setValue(s.text());
  });
  ASSERT_TRUE(a.settle() && b.settle());

  int counted = 0;  // rounds A's updates stored
  auto play = [&](int round) {
    a.db->reference(match + "/moves/" + std::to_string(round)).setValue(int64_t(round));
    a.db->reference(match + "/count")
        .update([](const TreeSnapshot& now) -> std::optional<TreeValue> {
                  return TreeValue::integer(now.exists() ? std::stoll(now.text()) + 1 : 1);
                },
                [&](const UpdateResult& r) { counted += r.stored ? 1 : 0; });
    a.db->reference(match + "/move").setValue(std::to_string(round));
    const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    bool heard = false;
    while (!heard && SteadyClock::now() < deadline) {
      b.queue.drain();
      heard = testing::drainUntil(a.queue, [&] { return answered == round; }, std::chrono::milliseconds(20));
    }
    if (!heard)
      for (auto* device : {&a, &b})
        for (const auto& line : device->log.lines()) std::printf("%s: %s\n", device == &a ? "a" : "b", line.text.c_str());
    ASSERT_TRUE(heard) << "round " << round << " never got its answer";
    // A one-time read sees the move it was issued after.
    ReadResult read;
    reader.db->reference(match + "/move").read([&](const ReadResult& r) { read = r; });
    ASSERT_TRUE(reader.settle());
    ASSERT_TRUE(read) << "round " << round;
    EXPECT_EQ(read->text(), std::to_string(round));
    // Read twice with nothing changed, the moves are kept as one copy, which the next round's
    // write drops, wherever the node's keys are while the slot moves.
    for (int again = 0; again < 2; ++again) {
      ReadResult all;
      reader.db->reference(match + "/moves").read([&](const ReadResult& r) { all = r; });
      ASSERT_TRUE(reader.settle());
      ASSERT_TRUE(all) << "round " << round;
      EXPECT_EQ(all->childCount(), size_t(round)) << "round " << round;
    }
  };
  for (int round = 1; round <= 5; ++round) ASSERT_NO_FATAL_FAILURE(play(round));

  // The slot leaves its primary for another.
  const uint16_t slot = redisSlotOf(match);
  const uint16_t from = process->primaryOf(match, why);
  ASSERT_NE(from, 0) << why;
  uint16_t to = 0;
  for (size_t i = 0; i < 3 && !to; ++i)
    if (cluster.nodes[i].port != from) to = cluster.nodes[i].port;
  auto admin = [&](uint16_t port, const std::vector<std::string>& command) {
    auto reply = process->admin(port, command, why);
    EXPECT_TRUE(reply && !reply->isError()) << command[0] << " " << command[1] << " on " << port << ": "
                                            << (reply ? reply->text : why);
    return reply ? *reply : RedisReply{};
  };
  const std::string fromId = admin(from, {"CLUSTER", "MYID"}).text;
  const std::string toId = admin(to, {"CLUSTER", "MYID"}).text;
  admin(to, {"CLUSTER", "SETSLOT", std::to_string(slot), "IMPORTING", fromId});
  admin(from, {"CLUSTER", "SETSLOT", std::to_string(slot), "MIGRATING", toId});
  for (int round = 6; round <= 8; ++round) ASSERT_NO_FATAL_FAILURE(play(round));
  const RedisReply keys = admin(from, {"CLUSTER", "GETKEYSINSLOT", std::to_string(slot), "1000"});
  ASSERT_FALSE(keys.elements.empty());
  std::vector<std::string> migrate = {"MIGRATE", "127.0.0.1", std::to_string(to), "", "0", "5000",
                                      "AUTH", cluster.admin.password, "KEYS"};
  for (const auto& key : keys.elements) migrate.push_back(key.text);
  ASSERT_EQ(admin(from, migrate).text, "OK");

  // Every key is on the new primary; the slot is still the old one's.
  bool lateStored = false;
  late.db->reference(match + "/late").setValue("joined", [&](bool stored) { lateStored = stored; });
  for (int round = 9; round <= 20; ++round) ASSERT_NO_FATAL_FAILURE(play(round));

  for (uint16_t port : {to, from})
    admin(port, {"CLUSTER", "SETSLOT", std::to_string(slot), "NODE", toId});
  for (const auto& node : cluster.nodes)
    if (node.port != to && node.port != from) process->admin(node.port, {"CLUSTER", "SETSLOT", std::to_string(slot), "NODE", toId}, why);
  for (int round = 21; round <= 30; ++round) ASSERT_NO_FATAL_FAILURE(play(round));
  ASSERT_TRUE(a.settle() && b.settle() && late.settle());
  EXPECT_TRUE(lateStored);
  EXPECT_EQ(counted, 30);

  testing::TestDevice after;
  connect(after);
  ReadResult stored;
  after.db->reference(match).read([&](const ReadResult& r) { stored = r; });
  ASSERT_TRUE(after.settle());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->child("answer").text(), "30");
  EXPECT_EQ(stored->child("count").text(), "30");
  EXPECT_EQ(stored->child("late").text(), "joined");
  EXPECT_EQ(stored->child("moves").childCount(), 30u);
  EXPECT_EQ(process->primaryOf(match, why), to);
}

}  // namespace
}  // namespace quorvalle
