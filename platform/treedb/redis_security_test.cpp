// What the game's Redis user may do, and what the tree functions refuse. Needs the server that
// scripts/ci-redis.sh starts (QUORVALLE_TEST_REDIS...); skipped without it.
#include <gtest/gtest.h>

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
