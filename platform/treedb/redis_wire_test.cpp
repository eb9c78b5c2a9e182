/*
 * Checks the wire format without a server: names, commands, replies, change messages and URLs are
 * compared with literal text. Messages are put together with netstring, and replies are filled in
 * by hand. The exact strings matter, because the functions on the server have to agree with them.
 */
#include "platform/treedb/redis_wire.h"

#include <gtest/gtest.h>

#include "platform/treedb/redis_connection.h"

namespace quorvalle {
namespace {

TEST(RedisWire, AllKeysOfATopLevelNodeShareOneHashTag) {
  const RedisNodeNames plain = redisNamesFor("P1GBP2US");
  EXPECT_EQ(plain.values, "qv:{P1GBP2US}:v");
  EXPECT_EQ(plain.channel, "qv:{P1GBP2US}:e");
  // Braces would end the tag early (or empty it): they are written as %7B %7D, and % as %25.
  const RedisNodeNames braces = redisNamesFor("}a{%");
  // Traced: "}" gives %7D, "a" stays, "{" gives %7B and "%" gives %25.
  EXPECT_EQ(braces.places, "qv:{%7Da%7B%25}:p");
  EXPECT_NE(redisNamesFor("%7D").places, redisNamesFor("}").places);
}

// The written node's path appears once, after the keys; places are relative to it and each is
// followed by its value, with "s" before text and "i" before an integer.
TEST(RedisWire, WriteCommandsCarryThePathAndEachValueWithItsPlace) {
  NodePtr value = withSubtree(nullptr, TreePath{"numbers", "0"}, makeTextNode("25"));
  value = withSubtree(value, TreePath{"numbers", "6"}, makeIntegerNode(512));
  EXPECT_EQ(redisWriteCommand({"m", "selectedNumbers"}, value),
            (std::vector<std::string>{"FCALL", "qv_set", "2", "qv:{m}:v", "qv:{m}:p", "m/selectedNumbers",
                                      "/numbers/0", "s25", "/numbers/6", "i512"}));
  // A value that is itself a leaf still ends the command with its encoded text.
  EXPECT_EQ(redisWriteCommand({"m"}, makeTextNode("x")).back(), "sx");
  EXPECT_EQ(redisWriteCommand({"m", "a"}, nullptr)[1], "qv_remove");
}

TEST(RedisWire, ChangeMessagesParseAndOddOnesAreRefused) {
  const std::string message = netstring("12") + netstring("m/chat") + netstring("2") + netstring("/player1") +
                              netstring("shi") + netstring("/player2") + netstring("s");
  const auto change = parseTreeChange(message);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->revision, 12u);
  EXPECT_EQ(change->path, (TreePath{"m", "chat"}));
  ASSERT_TRUE(change->value);
  EXPECT_EQ(change->value->children.at("player1")->text, "hi");

  // A count of zero leaves no pairs to build from, which is how a removal is told from a write.
  const auto removal = parseTreeChange(netstring("13") + netstring("m/chat") + netstring("0"));
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->value, nullptr);

  // In order: nothing at all, no colon, a revision that is not a number, an empty path, a count of
  // one with no pair, an unknown encoding, text after the last pair, and a length of eleven digits
  // where ten is the limit.
  for (const std::string& odd :
       {std::string(""), std::string("garbage"), netstring("x") + netstring("m") + netstring("0"),
        netstring("1") + netstring("") + netstring("0"), netstring("1") + netstring("m") + netstring("1"),
        netstring("1") + netstring("m") + netstring("1") + netstring("/a") + netstring("?"),
        netstring("1") + netstring("m") + netstring("0") + "trailing", std::string("99999999999:x")})
    EXPECT_FALSE(parseTreeChange(odd)) << odd;
}

TEST(RedisWire, ReadRepliesSkipValuesTheFunctionsWouldNeverStore) {
  RedisReply reply;
  reply.type = RedisReply::Type::kArray;
  auto str = [](std::string s) {
    RedisReply r;
    r.type = RedisReply::Type::kString;
    r.text = std::move(s);
    return r;
  };
  // "/bad.key" fails by its place and "/n" by its value, since "nope" is no integer; only "/ok" is
  // kept.
  reply.elements = {str("7"), str("/ok"), str("sfine"), str("/bad.key"), str("sx"), str("/n"), str("inope")};
  const auto read = parseRedisRead(reply);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->revision, 7u);
  EXPECT_EQ(read->skipped, 2u);
  EXPECT_EQ(read->node->children.size(), 1u);
  reply.elements.pop_back();  // an even count is not a read reply
  EXPECT_FALSE(parseRedisRead(reply));
}

TEST(RedisWire, RedisUrlsNameAHostAndAPort) {
  const auto url = parseRedisUrl("redis://127.0.0.1:6390");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "127.0.0.1");
  EXPECT_EQ(url->port, 6390);
  EXPECT_TRUE(parseRedisUrl("localhost:7000"));
  // These lack a port, lack a host, have a port of 0 or above 65535, carry a user name, or have a
  // port that is not a number.
  for (std::string_view bad : {"redis://host", "redis://:6379", "redis://h:0", "redis://h:70000", "redis://u@h:1", "h:x"})
    EXPECT_FALSE(parseRedisUrl(bad)) << bad;
}

}  // namespace
}  // namespace quorvalle
