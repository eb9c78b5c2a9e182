// What the game's Redis user may do, and what the tree functions refuse. Needs the server that
// scripts/ci-redis.sh starts (QUORVALLE_TEST_REDIS...); skipped without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/treedb/redis_connection.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/redis_wire.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

class RedisSecurity : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = testing::redisTestServer(why);
    if (!server_) GTEST_SKIP() << why;
    game_ = connectAs(server_->game);
    ASSERT_TRUE(game_);
  }

  std::unique_ptr<RedisConnection> connectAs(const RedisCredentials& who) {
    std::string error;
    auto c = RedisConnection::open(server_->endpoint, who, std::chrono::milliseconds(2000), std::chrono::milliseconds(5000), error);
    EXPECT_TRUE(c) << error;
    return c;
  }

  RedisReply run(RedisConnection& c, const std::vector<std::string>& command) {
    std::string error;
    auto reply = c.command(command, error);
    EXPECT_TRUE(reply) << error;
    return reply.value_or(RedisReply{});
  }

  std::optional<testing::RedisTestServer> server_;
  std::unique_ptr<RedisConnection> game_;
};

TEST_F(RedisSecurity, TheGamesUserCanRunNoCommandOfItsOwn) {
  const std::string key = testing::uniqueKey("sec");
  const RedisNodeNames names = redisNamesFor(key);
  const std::vector<std::vector<std::string>> refused = {
      {"FLUSHALL"},
      {"FLUSHDB"},
      {"EVAL", "return redis.call('FLUSHALL')", "0"},
      {"SET", names.values, "x"},
      {"SET", "anything", "x"},
      {"GET", names.values},
      {"DEL", names.values},
      {"KEYS", "*"},
      {"SCAN", "0"},
      {"CONFIG", "GET", "*"},
      {"ACL", "LIST"},
      {"FUNCTION", "DELETE", "quorvalle_tree"},
      {"FUNCTION", "FLUSH"},
      {"SHUTDOWN", "NOSAVE"},
      {"HSET", "outside:the:tree", "f", "v"},    // data commands only on the tree's keys
      {"SPUBLISH", "outside", "x"},              // and only on its channels
      {"SUBSCRIBE", "qv:{x}:e"},
  };
  for (const auto& command : refused) {
    const RedisReply reply = run(*game_, command);
    EXPECT_TRUE(reply.isError() && reply.text.rfind("NOPERM", 0) == 0)
        << command[0] << " answered " << reply.text;
  }
  EXPECT_FALSE(run(*game_, {"PING"}).isError());
}

TEST_F(RedisSecurity, TheFunctionsRefuseKeysShapesAndSizesTheClientWouldRefuse) {
  const std::string top = testing::uniqueKey("sec");
  const RedisNodeNames names = redisNamesFor(top);
  const RedisNodeNames other = redisNamesFor("someone_else");
  std::string deepPath = top, deepPlace;
  for (size_t i = 0; i < kMaxDepth; ++i) {
    deepPath += "/k";
    deepPlace += "/k";
  }
  auto set = [&](const RedisNodeNames& n, std::vector<std::string> args) {
    std::vector<std::string> command = {"FCALL", "qv_set", "2", n.values, n.places};
    command.insert(command.end(), args.begin(), args.end());
    return run(*game_, command);
  };
  static constexpr const char* kDevice = "0123456789abcdef0123456789abcdef";
  static constexpr const char* kOtherDevice = "fedcba9876543210fedcba9876543210";
  const std::vector<std::string> own = {names.values, names.places, names.devices + kDevice};
  auto put = [&](const std::vector<std::string>& keys, std::vector<std::string> args) {
    std::vector<std::string> command = {"FCALL", "qv_put", "3"};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    return run(*game_, command);
  };
  const std::vector<std::pair<const char*, RedisReply>> cases = {
      {"refused key", set(names, {top + "/a.b", "", "sx"})},
      {"control character", set(names, {top + "/a\x01", "", "sx"})},
      {"empty key", set(names, {top + "//a", "", "sx"})},
      {"refused key below", set(names, {top, "/a/b$", "sx"})},
      {"keys of another node", set(other, {top + "/a", "", "sx"})},
      {"no values", set(names, {top + "/a"})},
      {"text too long", set(names, {top + "/a", "", "s" + std::string(kMaxTextBytes + 1, 'x')})},
      {"bad integer", set(names, {top + "/a", "", "i007"})},
      {"unknown value", set(names, {top + "/a", "", "zx"})},
      {"value and values below it", set(names, {top + "/a", "", "sx", "/b", "sy"})},
      {"place twice", set(names, {top + "/a", "/b", "sx", "/b", "sy"})},
      {"too deep", set(names, {deepPath, "", "sx"})},
      {"value too deep", set(names, {top, deepPlace, "sx"})},
      // qv_put: the device's record must be the one of the written node and the named device
      {"another device's record", put({names.values, names.places, names.devices + kOtherDevice},
                                      {top + "/a", kDevice, "1", "set", "", "sx"})},
      {"another node's record", put({names.values, names.places, other.devices + kDevice},
                                    {top + "/a", kDevice, "1", "set", "", "sx"})},
      {"bad device", put({names.values, names.places, names.devices + "x"}, {top + "/a", "x", "1", "set", "", "sx"})},
      {"bad issue number", put(own, {top + "/a", kDevice, "-1", "set", "", "sx"})},
      {"bad way to write", put(own, {top + "/a", kDevice, "1", "always", "", "sx"})},
      {"more expected values than given", put(own, {top + "/a", kDevice, "1", "if", "3", "", "sx"})},
  };
  for (const auto& [name, reply] : cases)
    EXPECT_TRUE(reply.isError() && reply.text.find("QVTREE") != std::string::npos) << name << ": " << reply.text;
  std::vector<std::string> many = {top + "/many"};
  for (size_t i = 0; i <= kMaxLeavesPerWrite; ++i) {
    many.push_back(std::string("/").append(std::to_string(i)));
    many.push_back("sx");
  }
  EXPECT_TRUE(set(names, many).isError());

  const RedisReply read = run(*game_, {"FCALL_RO", "qv_read", "2", names.values, names.places, top});
  ASSERT_EQ(read.type, RedisReply::Type::kArray);
  EXPECT_EQ(read.elements.size(), 1u) << "nothing was written";
}

// Data put in the tree's keys around the functions (an admin's mistake, an old version) must not
// stop the game: odd values are left out of reads, and an odd change message makes listeners read
// their node anew.
TEST_F(RedisSecurity, OddDataAroundTheFunctionsNeverStopsAReader) {
  std::string error;
  auto admin = connectAs(server_->admin);
  ASSERT_TRUE(admin);
  const std::string top = testing::uniqueKey("odd");
  const RedisNodeNames names = redisNamesFor(top);

  testing::TestDevice device;
  device.db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(server_->endpoint, server_->game),
                                                  device.queue, device.log, device.clock);
  std::vector<std::string> seen;
  ListenerHandle listener = device.db->reference(top).onValueChanged([&](const TreeSnapshot& s) {
    std::string line;
    for (const auto& c : s.children()) line += c.key() + "=" + c.text() + " ";
    seen.push_back(line);
  });
  device.db->reference(top + "/good").setValue("yes");
  ASSERT_TRUE(device.settle());

  for (const auto& [place, value] : std::vector<std::pair<std::string, std::string>>{
           {"/bad.key", "sx"}, {"/n", "i12x"}, {"/q", "?"}, {"nothing", "sx"}}) {
    EXPECT_FALSE(run(*admin, {"HSET", names.values, place, value}).isError());
    EXPECT_FALSE(run(*admin, {"ZADD", names.places, "0", place}).isError());
  }
  EXPECT_FALSE(run(*admin, {"SPUBLISH", names.channel, "not a change"}).isError());
  ASSERT_TRUE(device.settle());

  ReadResult read;
  device.db->reference(top).read([&](const ReadResult& r) { read = r; });
  device.db->reference(top + "/later").setValue("still listening");
  ASSERT_TRUE(device.settle());
  ASSERT_TRUE(read && read->exists());
  EXPECT_EQ(read->childCount(), 1u);
  EXPECT_EQ(read->child("good").text(), "yes");
  EXPECT_TRUE(device.log.contains("unreadable values", LogLevel::kWarning));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "good=yes later=still listening ");
}

}  // namespace
}  // namespace quorvalle

namespace quorvalle {
namespace {

// True when `node` is a tree a valid write could have made `pathKeys` keys below the root.
bool writableTree(const NodePtr& node, size_t pathKeys, std::string& why) {
  if (!node) return true;
  if (node->kind == TreeNode::Kind::kText && node->text.size() > kMaxTextBytes) {
    why = "a text of " + std::to_string(node->text.size()) + " bytes";
    return false;
  }
  if (node->kind != TreeNode::Kind::kBranch) return true;
  if (pathKeys >= kMaxDepth) {
    why = "deeper than " + std::to_string(kMaxDepth);
    return false;
  }
  for (const auto& [key, child] : node->children) {
    if (!isValidKey(key)) {
      why = "key " + key;
      return false;
    }
    if (!writableTree(child, pathKeys + 1, why)) return false;
  }
  return true;
}

class RedisHostileData : public RedisSecurity {};

// The client trusted what it read: a text over the write limit stored around the functions
// reached the game, and a revision counter written back froze listeners. The game's user can
// write the tree's keys and channels without the functions; whatever it stores or publishes
// there, a listening device never crashes, never shows a tree no valid write could make, ends up
// with what the server holds, and the functions keep working on the node.
TEST_F(RedisHostileData, RawWritesOfTheGamesUserNeverMisleadAListener) {
  const std::string top = testing::uniqueKey("hostile");
  const RedisNodeNames names = redisNamesFor(top);
  testing::TestDevice device;
  device.db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(server_->endpoint, server_->game),
                                                  device.queue, device.log, device.clock);
  std::vector<NodePtr> seen;
  ListenerHandle listener = device.db->reference(top).onValueChanged([&](const TreeSnapshot& s) { seen.push_back(s.node()); });
  ListenerHandle below = device.db->reference(top + "/a").onChildAdded([&](const TreeSnapshot&) {});

  std::string deep;
  for (size_t i = 0; i < kMaxDepth + 5; ++i) deep += "/d";
  const std::vector<std::string> places = {"", "/a", "/a/b", "/a/b/c", "//", "/", "a", "/a.b", "/a/\x01", "/#",
                                           "#rev", "#bytes", "/" + std::string(kMaxKeyBytes + 1, 'k'), deep, "/a//b"};
  const std::vector<std::string> values = {"sx", "sy", "i12", "i-7", "i9223372036854775807", "i9223372036854775808",
                                           "i-9223372036854775809", "i99999999999999999999999", "i", "s", "",
                                           "z", "i1e5", "s" + std::string(kMaxTextBytes + 1, 'q'), "\xff\xfe"};
  const std::vector<std::string> counters = {"abc", "-5", "1e308", "99999999999999999999", "", "3", "0"};
  std::mt19937 random(12);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 40; ++round) {
    for (int n = 0; n < 6; ++n) {
      switch (random() % 6) {
        case 0:
        case 1: {
          const std::string place = pick(places);
          run(*game_, {"HSET", names.values, place, pick(values)});
          run(*game_, {"ZADD", names.places, "0", place});
          break;
        }
        case 2: run(*game_, {"HSET", names.values, random() % 2 ? "#rev" : "#bytes", pick(counters)}); break;
        case 3: run(*game_, {"ZADD", names.places, "0", pick(places)}); break;
        case 4: {
          // Messages that look like the functions' own, with revisions near the real one.
          const std::string rev = std::to_string(random() % 60);
          const std::string path = random() % 3 ? top + "/a" : "someone_else/a";
          run(*game_, {"SPUBLISH", names.channel,
                       netstring(rev) + netstring(path) + netstring("1") + netstring(pick(places)) + netstring(pick(values))});
          break;
        }
        case 5: run(*game_, {"SPUBLISH", names.channel, pick(values) + pick(places)}); break;
      }
    }
    // The game writes on meanwhile, through the functions.
    device.db->reference(top + "/a/b").setValue("round " + std::to_string(round));
    device.db->reference(top + "/n").setValue(int64_t(round));
    ASSERT_TRUE(device.settle());
    const RedisReply accepted = run(*game_, redisWriteCommand({top, "check"}, makeIntegerNode(round)));
    EXPECT_FALSE(accepted.isError() && accepted.text.find("QVTREE") == std::string::npos)
        << "the functions broke on the node: " << accepted.text;
  }
  ASSERT_TRUE(device.settle());
  for (const auto& node : seen) {
    std::string why;
    ASSERT_TRUE(writableTree(node, 1, why)) << why;
  }

  // After a last valid write the listener holds what a fresh read gets.
  device.db->reference(top + "/last").setValue("done");
  ASSERT_TRUE(device.settle());
  ReadResult fresh;
  device.db->reference(top).read([&](const ReadResult& r) { fresh = r; });
  ASSERT_TRUE(device.settle());
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(testing::drainUntil(device.queue, [&] { return !seen.empty() && sameTree(seen.back(), fresh->node()); }))
      << "the listener's copy differs from the server's node";
  EXPECT_EQ(fresh->child("last").text(), "done");
}

// A write raises the node's revision by one, whatever revision it finds stored: a plain count
// goes on (across its carries), anything no write of the functions could have left counts as 0.
// Both kinds of write are checked: a text replacing a text, and a branch.
TEST_F(RedisHostileData, TheRevisionCountsOnFromWhateverIsStored) {
  const std::string top = testing::uniqueKey("revision");
  const RedisNodeNames names = redisNamesFor(top);
  const struct {
    const char* stored;
    const char* next;
  } revisions[] = {
      {"0", "1"},       {"8", "9"},          {"9", "10"},      {"18", "19"},     {"19", "20"},
      {"99", "100"},    {"1234", "1235"},    {"1239", "1240"}, {"0012", "13"},   {"", "1"},
      {"abc", "1"},     {"-5", "1"},         {"1e308", "1"},   {"12x4", "1"},    {"4.5", "1"},
      {"999999999999999", "1000000000000000"}, {"9007199254740991", "9007199254740992"},
      {"9007199254740992", "1"},
  };
  for (const auto& c : revisions) {
    for (const bool branch : {false, true}) {
      run(*game_, {"HSET", names.values, "#rev", c.stored});
      const std::string value = std::string("s") + c.stored + (branch ? "b" : "t");
      const RedisReply reply = run(*game_, {"FCALL", "qv_set", "2", names.values, names.places,
                                            top + (branch ? "/b" : "/t"), branch ? "/c" : "", value});
      EXPECT_EQ(reply.text, c.next) << "stored " << c.stored << (branch ? " (branch)" : " (text)");
    }
  }
  run(*game_, redisWriteCommand({top}, nullptr));
}

// A node read twice with nothing changed is kept as one copy (qv:{T}:r) that later reads get, and
// only while T's list of copies names T's revision as it is. A copy must never come back after
// its node changed in a way the functions did not see: the top-level node deleted by hand and
// written again up to the same revision, a write around the functions, or a copy overwritten.
TEST_F(RedisHostileData, AKeptCopyIsNeverServedOnceItsNodeWasWrittenAroundTheFunctions) {
  auto admin = connectAs(server_->admin);
  ASSERT_TRUE(admin);
  testing::TestDevice device;
  device.db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(server_->endpoint, server_->game),
                                                  device.queue, device.log, device.clock);
  const auto firstPlayer = [&](const std::string& top) {
    ReadResult read;
    device.db->reference(top + "/day").read([&](const ReadResult& r) { read = r; });
    EXPECT_TRUE(device.settle());
    return read ? read->child("players").child("p1").text() : std::string("(failed)");
  };
  struct Case {
    const char* name;
    std::function<void(const std::string& top, const RedisNodeNames&)> around;
    std::string expected;  // the first player's line read afterwards
  };
  const std::vector<Case> cases = {
      {"deleted by hand and written again up to the same revision",
       [&](const std::string& top, const RedisNodeNames& names) {
         const RedisReply rev = run(*game_, {"HGET", names.values, "#rev"});
         run(*admin, {"DEL", names.values, names.places});
         for (long n = std::stol(rev.text); n > 0; --n)
           device.db->reference(top + "/day/players/p1").setValue(n == 1 ? "anew" : "again " + std::to_string(n));
         ASSERT_TRUE(device.settle());
         EXPECT_EQ(run(*game_, {"HGET", names.values, "#rev"}).text, rev.text);
       },
       "anew"},
      {"a value and the revision written around the functions",
       [&](const std::string&, const RedisNodeNames& names) {
         const RedisReply rev = run(*game_, {"HGET", names.values, "#rev"});
         run(*game_, {"HSET", names.values, "/day/players/p1", "sraw", "#rev", std::to_string(std::stol(rev.text) + 1)});
       },
       "raw"},
      {"the copy overwritten with bytes of its length that are no copy",
       [&](const std::string&, const RedisNodeNames& names) {
         const RedisReply copy = run(*game_, {"HGET", names.copies, "/day"});
         run(*game_, {"HSET", names.copies, "/day", std::string(copy.text.size(), '9')});
       },
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string top = testing::uniqueKey("kept");
    const RedisNodeNames names = redisNamesFor(top);
    device.db->reference(top + "/day")
        .setValue(TreeValue()
                      .with("players", TreeValue().with("p1", TreeValue::text("a")).with("p2", TreeValue::text("b")))
                      .with("year", TreeValue::text("2027")));
    ASSERT_TRUE(device.settle());
    EXPECT_EQ(firstPlayer(top), "a");
    EXPECT_EQ(firstPlayer(top), "a");
    ASSERT_EQ(run(*game_, {"HGET", names.copies, "/day"}).type, RedisReply::Type::kString) << "no copy was kept";
    EXPECT_EQ(firstPlayer(top), "a") << "served from the copy";
    c.around(top, names);
    for (int read = 0; read < 3; ++read) EXPECT_EQ(firstPlayer(top), c.expected) << "read " << read;
  }
}

// Copies cost memory: one top-level node keeps at most 256 places listed, whatever is read.
TEST_F(RedisHostileData, TheCopiesOfOneTopLevelNodeAreBounded) {
  auto admin = connectAs(server_->admin);
  ASSERT_TRUE(admin);
  testing::TestDevice device;
  device.db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(server_->endpoint, server_->game),
                                                  device.queue, device.log, device.clock);
  const std::string top = testing::uniqueKey("bounded");
  const RedisNodeNames names = redisNamesFor(top);
  TreeValue games;
  for (int i = 0; i < 300; ++i) games.with("g" + std::to_string(i), TreeValue().with("words", TreeValue::text("w")));
  device.db->reference(top).setValue(games);
  ASSERT_TRUE(device.settle());
  int read = 0;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 300; ++i)
      device.db->reference(top + "/g" + std::to_string(i)).read([&](const ReadResult& r) { read += r && r->exists(); });
  ASSERT_TRUE(device.settle());
  EXPECT_EQ(read, 900);
  const RedisReply kept = run(*admin, {"HLEN", names.copies});
  EXPECT_EQ(kept.integer, 256);
  const RedisReply list = run(*game_, {"HGET", names.values, "#kept"});
  EXPECT_EQ(std::count(list.text.begin(), list.text.end(), '\n'), 257) << "the revision and 256 places";
  run(*game_, redisWriteCommand({top}, nullptr));
  EXPECT_EQ(run(*admin, {"HLEN", names.copies}).integer, 0) << "removing the node removes its copies";
}

// Any player could exhaust the server: a node grew without bound, integers the game can't read
// were stored, and a request of any size was taken. Now integers beyond 64 bits, nodes past their
// limits and requests past the server's bounds are refused, for the game's user as for anyone.
TEST_F(RedisHostileData, TheFunctionsRefuseIntegersBeyond64BitsAndNodesPastTheirLimits) {
  const std::string top = testing::uniqueKey("limits");
  const RedisNodeNames names = redisNamesFor(top);
  auto set = [&](const std::string& path, std::vector<std::string> pairs) {
    std::vector<std::string> command = {"FCALL", "qv_set", "2", names.values, names.places, path};
    command.insert(command.end(), pairs.begin(), pairs.end());
    return run(*game_, command);
  };
  const struct {
    const char* value;
    bool accepted;
  } integers[] = {
      {"i9223372036854775807", true},   {"i-9223372036854775808", true}, {"i0", true},
      {"i9223372036854775808", false},  {"i-9223372036854775809", false}, {"i10000000000000000000", false},
      {"i-0", false},                   {"i007", false},                  {"i+1", false},
  };
  for (const auto& c : integers) {
    const RedisReply reply = set(top + "/int", {"", c.value});
    EXPECT_EQ(!reply.isError(), c.accepted) << c.value << ": " << reply.text;
  }
  run(*game_, redisWriteCommand({top, "int"}, nullptr));

  // Leaves: 100 writes of 1,000 fill a node; one more leaf is refused, a change in place is not.
  for (size_t w = 0; w * kMaxLeavesPerWrite < kMaxNodeLeaves - 1; ++w) {
    std::vector<std::string> pairs;
    for (size_t i = 0; i < kMaxLeavesPerWrite && w * kMaxLeavesPerWrite + i < kMaxNodeLeaves - 1; ++i) {
      pairs.push_back("/" + std::to_string(i));
      pairs.push_back("sv");
    }
    ASSERT_FALSE(set(top + "/w" + std::to_string(w), pairs).isError()) << "write " << w;
  }
  EXPECT_TRUE(set(top + "/one", {"", "sx"}).isError() == false) << "the last leaf fits";
  const RedisReply full = set(top + "/two", {"", "sx"});
  EXPECT_TRUE(full.isError() && full.text.find("would hold more than") != std::string::npos) << full.text;
  EXPECT_FALSE(set(top + "/one", {"", "sy"}).isError()) << "a change in place adds no leaf";
  const RedisReply read = run(*game_, redisReadCommand({top}));
  EXPECT_TRUE(read.type == RedisReply::Type::kArray) << read.text;

  // Bytes: 16 KiB texts until the node holds 16 MiB.
  const std::string big = testing::uniqueKey("bytes");
  const RedisNodeNames bigNames = redisNamesFor(big);
  const std::string text = "s" + std::string(kMaxTextBytes, 'b');
  RedisReply last;
  size_t written = 0;
  for (; written < kMaxNodeBytes / kMaxTextBytes + 10; ++written) {
    last = run(*game_, {"FCALL", "qv_set", "2", bigNames.values, bigNames.places, big + "/t" + std::to_string(written), "", text});
    if (last.isError()) break;
  }
  EXPECT_TRUE(last.isError() && last.text.find("bytes") != std::string::npos) << last.text;
  EXPECT_GE(written * kMaxTextBytes, kMaxNodeBytes - 2 * kMaxTextBytes);
  EXPECT_LE(written * kMaxTextBytes, kMaxNodeBytes);
  run(*game_, redisWriteCommand({big}, nullptr));
  run(*game_, redisWriteCommand({top}, nullptr));

  // One request of several megabytes is refused by the server itself.
  std::string error;
  auto raw = connectAs(server_->game);
  ASSERT_TRUE(raw);
  auto huge = raw->command({"HSET", names.values, "/huge", std::string(3u << 20, 'h')}, error);
  EXPECT_TRUE(!huge || huge->isError()) << "a 3 MB value was stored";
}

}  // namespace
}  // namespace quorvalle
