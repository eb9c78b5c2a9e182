// The Redis server goes away and comes back while two devices listen. Runs a redis-server of its
// own (restarting the shared one would disturb the other tests); needs the Redis test
// environment like every Redis test (QUORVALLE_TEST_REDIS, see scripts/ci-redis.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <thread>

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

  // Offline, the game goes on: writes wait for the server, reads fail, and settle() says the
  // writes have not arrived.
  auto* redisA = static_cast<RedisTreeDatabase*>(a->db.get());
  ASSERT_TRUE(testing::drainUntil(a->queue, [&] { return !redisA->online(); }));
  const std::string note = "P1GBP2US/nextRound/offlineNote";
  a->db->reference(note).setValue("written offline");
  bool readCalled = false;
  ReadResult offlineRead = TreeSnapshot();
  a->db->reference(signal).read([&](const ReadResult& r) {
    readCalled = true;
    offlineRead = r;
  });
  EXPECT_FALSE(a->db->settle(std::chrono::milliseconds(300)));
  ASSERT_TRUE(testing::drainUntil(a->queue, [&] { return readCalled; }));
  EXPECT_TRUE(a->log.contains("lost the connection", LogLevel::kWarning));
  EXPECT_FALSE(offlineRead.has_value());

  ASSERT_TRUE(server->start(why)) << why;

  // A third device changes the signal while A is still kept out.
  auto c = deviceAs(*server, *userB);
  c->db->reference(signal).setValue("yes");
  ASSERT_TRUE(c->settle());
  EXPECT_FALSE(c->log.contains("", LogLevel::kWarning));
  ASSERT_TRUE(testing::drainUntil(b->queue, [&] { return seenB.lastIs("yes"); }));
  EXPECT_FALSE(a->db->settle(std::chrono::milliseconds(300))) << "A's write waits";
  a->queue.drain();
  EXPECT_TRUE(seenA.lastIs("No")) << "A is still offline";

  // A is let in again: its listener reads the node anew and gets the change it missed.
  auto on = server->admin({"ACL", "SETUSER", "quorvalle-a", "on"}, why);
  ASSERT_TRUE(on && !on->isError());
  ASSERT_TRUE(testing::drainUntil(a->queue, [&] { return seenA.lastIs("yes"); }));
  EXPECT_EQ(seenA.seen, (std::vector<std::string>{"", "No", "yes"}));
  ASSERT_TRUE(a->settle());
  ReadResult noteRead;
  c->db->reference(note).read([&](const ReadResult& r) { noteRead = r; });
  ASSERT_TRUE(c->settle());
  ASSERT_TRUE(noteRead);
  EXPECT_EQ(noteRead->text(), "written offline") << "the write made offline arrived once A was back";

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

namespace quorvalle {
namespace {

using testing::TestDevice;

// A private server with one game user, for the tests that stop, freeze or kill it.
class RedisOutage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!testing::redisTestServer(why)) GTEST_SKIP() << why;
    server_ = testing::RedisServerProcess::launch(why);
    ASSERT_TRUE(server_) << why;
    auto user = server_->setUpGameUser("quorvalle", why);
    ASSERT_TRUE(user) << why;
    user_ = *user;
  }

  std::unique_ptr<TestDevice> device(const std::function<void(RedisTreeOptions&)>& adjust = {}) {
    auto d = std::make_unique<TestDevice>();
    RedisTreeOptions options = testing::redisTestOptions(server_->endpoint(), user_);
    if (adjust) adjust(options);
    d->db = std::make_unique<RedisTreeDatabase>(options, d->queue, d->log, d->clock);
    return d;
  }

  static RedisTreeDatabase& redis(TestDevice& d) { return static_cast<RedisTreeDatabase&>(*d.db); }

  static void waitOnline(TestDevice& d, bool online) {
    ASSERT_TRUE(testing::drainUntil(d.queue, [&] { return redis(d).online() == online; }))
        << (online ? "never came back" : "never noticed the server was gone") << [&] {
             std::string all;
             for (const auto& l : d.log.lines()) all += l.text + "\n";
             return all;
           }();
  }

  static ReadResult readNow(TestDevice& d, const std::string& path) {
    ReadResult out;
    d.db->reference(path).read([&](const ReadResult& r) { out = r; });
    EXPECT_TRUE(d.settle());
    return out;
  }

  std::unique_ptr<testing::RedisServerProcess> server_;
  RedisCredentials user_;
};

// Detaching a listener while offline crashed the client when it reconnected: the reconnection
// walked the channels and forgot the emptied one in the same loop.
TEST_F(RedisOutage, ListenersDetachedWhileOfflineAreForgottenWhenTheServerIsBack) {
  std::string why;
  auto a = device();
  std::map<std::string, std::vector<std::string>> seen;
  std::vector<ListenerHandle> handles;
  const std::vector<std::string> nodes = {"matchA/signal", "matchB/signal", "matchC/signal", "matchD/signal"};
  for (const auto& node : nodes)
    handles.push_back(a->db->reference(node).onValueChanged([&, node](const TreeSnapshot& s) { seen[node].push_back(s.text()); }));
  ASSERT_TRUE(a->settle());

  ASSERT_TRUE(server_->stop(why)) << why;
  waitOnline(*a, false);
  handles[0].detach();  // first, middle and last channels: each is forgotten on reconnection
  handles[2].detach();
  handles[3].detach();
  ASSERT_TRUE(server_->start(why)) << why;
  waitOnline(*a, true);

  for (const auto& node : nodes) a->db->reference(node).setValue("after");
  ASSERT_TRUE(a->settle());
  EXPECT_EQ(seen["matchB/signal"], (std::vector<std::string>{"", "after"}));
  for (const char* gone : {"matchA/signal", "matchC/signal", "matchD/signal"})
    EXPECT_EQ(seen[gone], (std::vector<std::string>{""})) << gone;
}

// Writes made while the server was away were dropped, and settle() still said they had arrived.
TEST_F(RedisOutage, WritesMadeOfflineWaitAndArriveInTheirOrder) {
  std::string why;
  auto a = device();
  std::vector<std::string> seen;
  ListenerHandle listener = a->db->reference("room/word").onValueChanged([&](const TreeSnapshot& s) { seen.push_back(s.text()); });
  ASSERT_TRUE(a->settle());
  ASSERT_TRUE(server_->stop(why)) << why;
  waitOnline(*a, false);

  for (int i = 0; i < 20; ++i) a->db->reference("room/word").setValue("word" + std::to_string(i));
  a->db->reference("room/list").setValue(TreeValue::textList({"A", "B", "C"}));
  a->db->reference("room/list/1").removeValue();
  a->db->reference("room/gone").setValue("x");
  a->db->reference("room/gone").removeValue();
  EXPECT_FALSE(a->db->settle(std::chrono::milliseconds(300))) << "nothing reached the server yet";

  ASSERT_TRUE(server_->start(why)) << why;
  EXPECT_TRUE(a->settle());
  auto b = device();
  const ReadResult room = readNow(*b, "room");
  ASSERT_TRUE(room);
  EXPECT_EQ(room->child("word").text(), "word19");
  EXPECT_EQ(room->child("list").childCount(), 2u);
  EXPECT_EQ(room->child("list").child("2").text(), "C");
  EXPECT_FALSE(room->hasChild("gone"));
  // The listener reads its node anew after the writes went out.
  EXPECT_TRUE(testing::drainUntil(a->queue, [&] { return !seen.empty() && seen.back() == "word19"; }));
}

TEST_F(RedisOutage, WritesPastTheWaitingBoundAreDroppedAndReported) {
  std::string why;
  auto a = device([](RedisTreeOptions& o) { o.maxWaitingWrites = 5; });
  ASSERT_TRUE(a->settle());
  ASSERT_TRUE(server_->stop(why)) << why;
  waitOnline(*a, false);
  for (int i = 0; i < 8; ++i) a->db->reference("bound/n" + std::to_string(i)).setValue(int64_t(i));
  ASSERT_TRUE(server_->start(why)) << why;
  EXPECT_FALSE(a->settle()) << "three writes never reached the server";
  EXPECT_TRUE(a->log.contains("5 writes already wait for the server", LogLevel::kError));
  EXPECT_TRUE(a->log.contains("3 writes made while the server was away were dropped", LogLevel::kError));
  EXPECT_TRUE(a->settle()) << "each drop is reported once";

  auto b = device();
  const ReadResult bound = readNow(*b, "bound");
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->childCount(), 5u);
  EXPECT_TRUE(bound->hasChild("n4"));
  EXPECT_FALSE(bound->hasChild("n5"));
}

// A game that quit while offline lost its waiting writes without a word in its log.
TEST_F(RedisOutage, AGameQuittingOfflineSaysWhatWasNotSent) {
  std::string why;
  auto a = device([](RedisTreeOptions& o) { o.quitGrace = std::chrono::milliseconds(100); });
  ASSERT_TRUE(a->settle());
  ASSERT_TRUE(server_->stop(why)) << why;
  waitOnline(*a, false);
  a->db->reference("LettersChallengeNew/300/Wordsmith GB").setValue(int64_t(42));
  a->db->reference("halloffamenewest/letters/Wordsmith GB").setValue("");
  a->db.reset();
  EXPECT_TRUE(a->log.contains("the game quit with 2 writes", LogLevel::kWarning));
  EXPECT_TRUE(a->log.contains("not confirmed: LettersChallengeNew/300/Wordsmith GB", LogLevel::kWarning));
  EXPECT_TRUE(a->log.contains("not confirmed: halloffamenewest/letters/Wordsmith GB", LogLevel::kWarning));
}

// A server that stopped answering (frozen with SIGSTOP) was never noticed: the client stayed
// online and every settle() timed out, also after the server answered again.
TEST_F(RedisOutage, ASilentServerIsTreatedAsGoneAndListenersResyncWhenItAnswers) {
  auto quick = [](RedisTreeOptions& o) { o.commandTimeout = std::chrono::milliseconds(400); };
  auto a = device(quick);
  auto b = device(quick);
  std::vector<std::string> seenA;
  ListenerHandle listener = a->db->reference("live/turn").onValueChanged([&](const TreeSnapshot& s) { seenA.push_back(s.text()); });
  a->db->reference("live/turn").setValue("one");
  ASSERT_TRUE(a->settle() && b->settle());

  ASSERT_TRUE(server_->pause());
  a->db->reference("live/turn").setValue("two");
  waitOnline(*a, false);
  // Usually by the write's missing answer; on a machine slow enough an earlier reply may have
  // been late already, and the reconnection then fails on the frozen server.
  EXPECT_TRUE(a->log.contains("no answer for 400 ms", LogLevel::kWarning) ||
              a->log.contains("can't reach the Redis server", LogLevel::kWarning)) << [&] {
    std::string lines;
    for (const auto& line : a->log.lines()) lines += line.text + "\n";
    return lines;
  }();
  waitOnline(*b, false);  // idle, it notices by its own ping
  EXPECT_FALSE(a->db->settle(std::chrono::milliseconds(200)));

  ASSERT_TRUE(server_->resume());
  waitOnline(*a, true);
  waitOnline(*b, true);
  ASSERT_TRUE(a->settle());
  EXPECT_EQ(readNow(*b, "live/turn")->text(), "two");
  b->db->reference("live/turn").setValue("three");
  ASSERT_TRUE(b->settle());
  ASSERT_TRUE(testing::drainUntil(a->queue, [&] { return !seenA.empty() && seenA.back() == "three"; }));
}

// A write whose answer a frozen server held back was sent again on reconnection and overwrote
// the newer value another device had written meanwhile (4 trials in 5).
TEST_F(RedisOutage, AWriteSentAgainAfterAFreezeNeverOverwritesANewerOne) {
  // A notices the freeze quickly and usually comes back only after B has written; B doesn't
  // notice it.
  auto a = device([](RedisTreeOptions& o) {
    o.commandTimeout = std::chrono::milliseconds(300);
    o.reconnectDelay = std::chrono::milliseconds(700);
  });
  auto b = device();
  const std::string node = "P1GBP2US/exitGame";
  constexpr int kTrials = 20;
  int newerStood = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    ASSERT_TRUE(a->settle() && b->settle());
    ASSERT_TRUE(server_->pause());
    a->db->reference(node).setValue("A " + std::to_string(trial));  // reaches the server, unanswered
    waitOnline(*a, false);
    ASSERT_TRUE(server_->resume());
    // B writes only once A's write has landed — from the frozen connection's buffer or, if the
    // server dropped that, from A's own resend — so that B's value is truly the newer one. (The
    // server may read the old connection's buffer after answering a new one: a loaded machine
    // showed that order.)
    const std::string fromA = "A " + std::to_string(trial);
    bool landed = false;
    for (int look = 0; look < 200 && !landed; ++look) {
      const ReadResult seen = readNow(*b, node);
      landed = seen && seen->text() == fromA;
      if (!landed) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(landed) << "A's write never reached the server";
    b->db->reference(node).setValue("B " + std::to_string(trial));
    ASSERT_TRUE(b->settle());
    ASSERT_TRUE(a->settle()) << "A's write is confirmed once A is back";
    const ReadResult now = readNow(*b, node);
    ASSERT_TRUE(now);
    if (now->text() == "B " + std::to_string(trial)) ++newerStood;
  }
  EXPECT_EQ(newerStood, kTrials);
}

// An update whose conditional write a frozen server held back is applied once: sent again, the
// server knows it landed, and the change does not run a second time on its own answer.
TEST_F(RedisOutage, AnUpdateSentAgainAfterAFreezeLandsOnce) {
  auto a = device([](RedisTreeOptions& o) { o.commandTimeout = std::chrono::milliseconds(300); });
  const std::string node = "LettersGames/g1/count";
  a->db->reference(node).setValue(int64_t{41});
  ASSERT_TRUE(a->settle());
  std::atomic<int> runs = 0;
  testing::RedisServerProcess* server = server_.get();
  std::optional<UpdateResult> result;
  a->db->reference(node).update(
      [&runs, server](const TreeSnapshot& now) -> std::optional<TreeValue> {
        // The server freezes just as the answer goes out.
        if (runs++ == 0) server->pause();
        return TreeValue::integer(std::stoll(now.text()) + 1);
      },
      [&](const UpdateResult& r) { result = r; });
  waitOnline(*a, false);
  ASSERT_TRUE(server_->resume());
  ASSERT_TRUE(a->settle());
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->stored);
  EXPECT_EQ(result->value.text(), "42");
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(readNow(*a, node)->text(), "42");
}


// without warning loses no write it confirmed, and the writes made while it was down arrive.
TEST_F(RedisOutage, AKilledServerLosesNoConfirmedOrWaitingWrite) {
  std::string why;
  auto a = device();
  constexpr int kConfirmed = 2000, kAroundTheKill = 1000, kWhileDown = 1000;
  constexpr int kTotal = kConfirmed + kAroundTheKill + kWhileDown;
  auto write = [&](int i) {
    a->db->reference("scores" + std::to_string(i % 4) + "/p" + std::to_string(i)).setValue("v" + std::to_string(i));
  };
  int i = 0;
  for (; i < kConfirmed; ++i) write(i);
  ASSERT_TRUE(a->settle()) << "all confirmed before the kill";
  for (; i < kConfirmed + kAroundTheKill; ++i) {
    write(i);
    if (i == kConfirmed + kAroundTheKill / 2) {
      ASSERT_TRUE(server_->kill());
    }
  }
  waitOnline(*a, false);
  for (; i < kTotal; ++i) write(i);
  ASSERT_TRUE(server_->start(why)) << why;
  ASSERT_TRUE(a->settle());

  auto b = device();
  int found = 0, lostConfirmed = 0, lostLater = 0;
  for (int top = 0; top < 4; ++top) {
    const ReadResult scores = readNow(*b, "scores" + std::to_string(top));
    ASSERT_TRUE(scores);
    for (int k = top; k < kTotal; k += 4) {
      if (scores->child("p" + std::to_string(k)).text() == "v" + std::to_string(k)) ++found;
      else if (k < kConfirmed) ++lostConfirmed;
      else ++lostLater;
    }
  }
  std::cout << "[ figures  ] " << kTotal << " writes: " << kConfirmed << " confirmed before the kill, " << kAroundTheKill
            << " issued around it, " << kWhileDown << " while down; found after the restart " << found
            << ", lost confirmed " << lostConfirmed << ", lost later " << lostLater << "\n";
  EXPECT_EQ(found, kTotal);
  EXPECT_EQ(lostConfirmed, 0);
  EXPECT_EQ(lostLater, 0);
}

// The setup set no memory limit, so any player could fill the server. It now bounds the memory
// and never lets the server evict the tree; a full server refuses writes (the game logs them)
// and goes on serving reads. settle() said the refused writes were all written, and nobody who
// waited on one heard of it.
TEST_F(RedisOutage, AFullServerRefusesWritesAndKeepsServingReads) {
  std::string why;
  auto policy = server_->admin({"CONFIG", "GET", "maxmemory-policy"}, why);
  ASSERT_TRUE(policy && policy->elements.size() == 2);
  EXPECT_EQ(policy->elements[1].text, "noeviction");
  auto limit = server_->admin({"CONFIG", "GET", "maxmemory"}, why);
  ASSERT_TRUE(limit && limit->elements.size() == 2);
  EXPECT_EQ(limit->elements[1].text, std::to_string(1u << 30)) << "1gb where the server had no limit";

  auto a = device();
  a->db->reference("kept/word").setValue("still here");
  a->db->reference("kept/board").setValue(TreeValue().with("p1", TreeValue::text("40")).with("p2", TreeValue::text("31")));
  ASSERT_TRUE(a->settle());
  // Read twice with nothing changed: the server keeps a copy of the board for the next read.
  for (int read = 0; read < 2; ++read) ASSERT_EQ(readNow(*a, "kept/board")->childCount(), 2u);
  auto info = server_->admin({"MEMORY", "STATS"}, why);
  ASSERT_TRUE(info && info->type == RedisReply::Type::kArray);
  long long used = 0;
  for (size_t i = 0; i + 1 < info->elements.size(); i += 2)
    if (info->elements[i].text == "total.allocated") used = info->elements[i + 1].integer;
  ASSERT_GT(used, 0);
  auto lowered = server_->admin({"CONFIG", "SET", "maxmemory", std::to_string(used + (2 << 20))}, why);
  ASSERT_TRUE(lowered && !lowered->isError());
  for (int i = 0; i < 400; ++i) a->db->reference("filler/t" + std::to_string(i)).setValue(std::string(kMaxTextBytes, 'f'));
  EXPECT_FALSE(a->settle()) << "refused writes are not settled";
  // Full to the last byte: a write someone waits on, and an update of what the player had.
  auto full = server_->admin({"CONFIG", "SET", "maxmemory", "1"}, why);
  ASSERT_TRUE(full && !full->isError());
  std::optional<bool> queued;
  a->db->reference("waitingPlayers/player1").setValue("Quinn HarperGB", [&](bool stored) { queued = stored; });
  std::optional<UpdateResult> updated;
  a->db->reference("kept/word").update(
      [](const TreeSnapshot& now) -> std::optional<TreeValue> { return TreeValue::text(now.text() + " and more"); },
      [&](const UpdateResult& r) { updated = r; });
  EXPECT_FALSE(a->settle()) << "refused writes are not settled";
  ASSERT_TRUE(queued && updated);
  EXPECT_FALSE(*queued);
  EXPECT_FALSE(updated->stored);
  EXPECT_TRUE(a->log.contains("the server refused the write to filler/", LogLevel::kError));
  EXPECT_TRUE(a->log.contains("the server refused the update of kept/word", LogLevel::kError));
  EXPECT_TRUE(a->log.contains("OOM", LogLevel::kError));
  EXPECT_EQ(readNow(*a, "kept/word")->text(), "still here");
  EXPECT_FALSE(readNow(*a, "waitingPlayers")->exists());
  // Reads that would keep a copy (or serve one: the call may write) are refused for memory and
  // go in plain commands, the kept board's and a node's read for the first time alike.
  for (int read = 0; read < 2; ++read) {
    const ReadResult board = readNow(*a, "kept/board");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->child("p2").text(), "31");
    const ReadResult kept = readNow(*a, "kept");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->childCount(), 2u);
  }
  EXPECT_FALSE(a->log.contains("refused a read"));

  // With room again, writes land and settle() says so.
  auto raised = server_->admin({"CONFIG", "SET", "maxmemory", std::to_string(1u << 30)}, why);
  ASSERT_TRUE(raised && !raised->isError());
  a->db->reference("waitingPlayers/player1").setValue("Quinn HarperGB", [&](bool stored) { queued = stored; });
  EXPECT_TRUE(a->settle());
  EXPECT_TRUE(*queued);
}

// The setup said "ready" for a server whose default user needs no password.
TEST_F(RedisOutage, TheSetupRefusesAServerWhoseAdminNeedsNoPasswordAndCanRunAgain) {
  std::string why;
  EXPECT_EQ(server_->runSetup("quorvalle", user_.password), 0) << "a second run changes nothing";
  auto a = device();
  a->db->reference("setup/again").setValue("yes");
  EXPECT_TRUE(a->settle());

  auto open = server_->admin({"ACL", "SETUSER", "default", "nopass"}, why);
  ASSERT_TRUE(open && !open->isError());
  EXPECT_NE(server_->runSetup("quorvalle", user_.password), 0);
  auto closed = server_->admin({"ACL", "SETUSER", "default", "resetpass", ">" + server_->admin().password}, why);
  ASSERT_TRUE(closed && !closed->isError());
}

// What the scenario runner waits for between frames: every answer in, and what the answers
// published delivered to the other devices too; a server that stops answering ends the wait by
// the client's own time-out, and one that is away does not hold it up at all, while its writes
// still wait for it.
TEST_F(RedisOutage, AnAnswersWaitEndsWithEveryAnswerOrTheClientsOwnTimeOut) {
  auto quick = [](RedisTreeOptions& o) { o.commandTimeout = std::chrono::milliseconds(400); };
  auto a = device(quick);
  auto b = device(quick);
  std::vector<std::string> seenB;
  ListenerHandle listener = b->db->reference("live/turn").onValueChanged([&](const TreeSnapshot& s) { seenB.push_back(s.text()); });
  ReadResult readByA;
  a->db->reference("live/turn").setValue("one");
  a->db->reference("live/turn").read([&](const ReadResult& r) { readByA = r; });
  constexpr auto kPatience = std::chrono::seconds(15);
  ASSERT_TRUE(b->db->awaitAnswers(kPatience));  // b's listener attached and read its node
  ASSERT_TRUE(a->db->awaitAnswers(kPatience));
  ASSERT_TRUE(b->db->awaitAnswers(kPatience));  // and then heard a's write
  a->queue.drain();
  b->queue.drain();
  ASSERT_TRUE(readByA);
  EXPECT_EQ(readByA->text(), "one");
  EXPECT_EQ(seenB.back(), "one");

  ASSERT_TRUE(server_->pause());
  a->db->reference("live/turn").setValue("two");
  EXPECT_TRUE(a->db->awaitAnswers(kPatience));
  EXPECT_FALSE(redis(*a).online()) << "the wait ended only by the client giving up";
  EXPECT_TRUE(a->db->awaitAnswers(kPatience)) << "offline, nothing is awaited";
  EXPECT_FALSE(a->db->settle(std::chrono::milliseconds(200))) << "the write still waits for the server";

  ASSERT_TRUE(server_->resume());
  waitOnline(*a, true);
  ASSERT_TRUE(a->settle());
  EXPECT_EQ(readNow(*b, "live/turn")->text(), "two");
}

}  // namespace
}  // namespace quorvalle

namespace quorvalle {
namespace {

// `device` on the Redis test server, which has no replica, waiting for one; false without a server.
bool waitForAReplicaNotThere(TestDevice& device, std::chrono::milliseconds commandTimeout, std::string& why) {
  const auto server = testing::redisTestServer(why);
  if (!server) return false;
  RedisTreeOptions options = testing::redisTestOptions(server->endpoint, server->game);
  options.waitReplicas = 1;
  options.waitTimeout = std::chrono::milliseconds(200);
  options.commandTimeout = commandTimeout;
  device.db = std::make_unique<RedisTreeDatabase>(options, device.queue, device.log, device.clock);
  return true;
}

// Waiting for a replica that is not there sent one WAIT after each flush that had writes in it:
// the server holds each for its whole time-out, one after the other, so a command sent behind a
// few of them went unanswered past the command time-out and the client dropped its connection
// again and again. With one WAIT in flight at a time, nothing waits behind more than one.
TEST(RedisWaitingForReplicas, WritesIssuedOneByOneWithoutAReplicaKeepTheConnectionAnswering) {
  std::string why;
  TestDevice device;
  if (!waitForAReplicaNotThere(device, std::chrono::milliseconds(1000), why)) GTEST_SKIP() << why;
  const std::string top = testing::uniqueKey("unreplicated");
  // Twenty writes, each in a flush of its own (a frame apart), then a read behind them.
  for (int i = 0; i < 20; ++i) {
    device.db->reference(top + "/n").setValue(int64_t(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device.queue.drain();
  }
  bool read = false;
  device.db->reference(top + "/n").read([&](const ReadResult& r) { read = r.has_value(); });
  ASSERT_TRUE(testing::drainUntil(device.queue, [&] { return read; }, std::chrono::seconds(5)));
  for (const auto& line : device.log.lines())
    EXPECT_EQ(line.text.find("lost the connection"), std::string::npos) << line.text;
  EXPECT_FALSE(device.db->settle(std::chrono::milliseconds(300))) << "no replica holds the writes";
}

// An update the primary had applied held back everything the client was asked after it until a
// replica confirmed it: with the replica away, reads and writes waited for as long. The online
// service shares one client among many games, so one game's update froze every other game on it
// (a game connecting meanwhile was never told its identity was known). What follows an update
// goes out once the primary has applied it, and sees what it wrote.
TEST(RedisWaitingForReplicas, AnUpdateWaitingForAReplicaHoldsBackNothingAskedAfterIt) {
  std::string why;
  TestDevice device;
  if (!waitForAReplicaNotThere(device, std::chrono::milliseconds(5000), why)) GTEST_SKIP() << why;
  const std::string top = testing::uniqueKey("unreplicated");
  auto increment = [](const TreeSnapshot& held) -> std::optional<TreeValue> {
    return TreeValue::integer(held.exists() ? std::stoll(held.text()) + 1 : 1);
  };
  int updatesAnswered = 0;
  device.db->reference(top + "/count").update(increment, [&](const UpdateResult&) { ++updatesAnswered; });
  device.db->reference(top + "/count").update(increment, [&](const UpdateResult&) { ++updatesAnswered; });
  device.db->reference(top + "/other").setValue("after");
  ReadResult count, other;
  device.db->reference(top + "/count").read([&](const ReadResult& r) { count = r; });
  device.db->reference(top + "/other").read([&](const ReadResult& r) { other = r; });
  ASSERT_TRUE(testing::drainUntil(device.queue, [&] { return count && other; }, std::chrono::seconds(5)))
      << "the reads were held behind the first update";
  EXPECT_EQ(count->text(), "2") << "the second update ran on what the first wrote";
  EXPECT_EQ(other->text(), "after");
  EXPECT_EQ(updatesAnswered, 0) << "no replica holds the updates";
  EXPECT_FALSE(device.db->settle(std::chrono::milliseconds(300)));
}

}  // namespace
}  // namespace quorvalle
