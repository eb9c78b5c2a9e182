/*
 * Exercises the conversions between tree nodes and what travels to and from Redis: key names,
 * commands, change messages, read replies, kept copies, cluster slots, redirects and URLs. No
 * server takes part, since replies are built by hand as RedisReply values or netstrings and the
 * results are compared with literal expectations. A read is followed along three routes: the reply
 * of the server functions, a plain two-step read whose first step decides the second, and a kept
 * copy in one string. The small builders in the middle serve the tests below them.
 */
#include "platform/treedb/redis_wire.h"

#include <gtest/gtest.h>

#include "platform/treedb/redis_connection.h"

namespace quorvalle {
namespace {

TEST(RedisWire, AllKeysOfATopLevelNodeShareOneHashTag) {
  // The suffix stands outside the braces, so keys of one node differ in name but hash alike. A
  // cluster accepts a call naming several keys only when they share a slot.
  const RedisNodeNames plain = redisNamesFor("P1GBP2US");
  EXPECT_EQ(plain.values, "qv:{P1GBP2US}:v");
  EXPECT_EQ(plain.channel, "qv:{P1GBP2US}:e");
  // Braces would end the tag early (or empty it): they are written as %7B %7D, and % as %25.
  const RedisNodeNames braces = redisNamesFor("}a{%");
  EXPECT_EQ(braces.places, "qv:{%7Da%7B%25}:p");
  // Escaping the percent sign keeps names apart: "}" is written %7D, while a node really called
  // "%7D" becomes %257D. Without that step both would use the same keys.
  EXPECT_NE(redisNamesFor("%7D").places, redisNamesFor("}").places);
}

TEST(RedisWire, WriteCommandsCarryThePathAndEachValueWithItsPlace) {
  NodePtr value = withSubtree(nullptr, TreePath{"numbers", "0"}, makeTextNode("25"));
  value = withSubtree(value, TreePath{"numbers", "6"}, makeIntegerNode(512));
  // The "2" is FCALL's key count. The tag comes from the first path part alone, while the argument
  // after the keys is the full path. Places are relative to the written node, and a prefix keeps
  // the type: text 25 travels as s25, the integer 512 as i512.
  EXPECT_EQ(redisWriteCommand({"m", "selectedNumbers"}, value),
            (std::vector<std::string>{"FCALL", "qv_set", "2", "qv:{m}:v", "qv:{m}:p", "m/selectedNumbers",
                                      "/numbers/0", "s25", "/numbers/6", "i512"}));
  EXPECT_EQ(redisWriteCommand({"m"}, makeTextNode("x")).back(), "sx");
  // A null value selects another function instead of sending an empty list of values. Index 1 is
  // the function name, right after FCALL.
  EXPECT_EQ(redisWriteCommand({"m", "a"}, nullptr)[1], "qv_remove");
}

TEST(RedisWire, ChangeMessagesParseAndOddOnesAreRefused) {
  // The fields are revision, path, number of values, then that many pairs of place and value. The
  // bare "s" for player2 is an empty text, which is a value and not a removal.
  const std::string message = netstring("12") + netstring("m/chat") + netstring("2") + netstring("/player1") +
                              netstring("shi") + netstring("/player2") + netstring("s");
  const auto change = parseTreeChange(message);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->revision, 12u);
  EXPECT_EQ(change->path, (TreePath{"m", "chat"}));
  ASSERT_TRUE(change->value);
  EXPECT_EQ(change->value->children.at("player1")->text, "hi");

  // A count of 0 with no pairs is a removal: the change itself is present but its value is null.
  // Callers must tell that apart from a message that failed to parse.
  const auto removal = parseTreeChange(netstring("13") + netstring("m/chat") + netstring("0"));
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->value, nullptr);

  // In order: nothing, no framing, a revision that is no number, an empty path, a count of 1
  // without its pair, an unknown type prefix, bytes after the end, and a length beyond the
  // message. A single bad value refuses the whole change, unlike in a read.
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
  // The revision comes first and pairs follow, so a well-formed reply has an odd number of
  // elements. Here "/bad.key" falls to its key and "inope" to its digits, which gives two skipped
  // and leaves "/ok" alone.
  reply.elements = {str("7"), str("/ok"), str("sfine"), str("/bad.key"), str("sx"), str("/n"), str("inope")};
  const auto read = parseRedisRead(reply);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->revision, 7u);
  EXPECT_EQ(read->skipped, 2u);
  EXPECT_EQ(read->node->children.size(), 1u);
  reply.elements.pop_back();  // an even count is not a read reply
  EXPECT_FALSE(parseRedisRead(reply));
}

RedisReply str(std::string s) {
  RedisReply r;
  r.type = RedisReply::Type::kString;
  r.text = std::move(s);
  return r;
}
// Relies on a default RedisReply being of type nil, as the server answers for a field that is
// absent.
RedisReply nil() { return RedisReply{}; }
RedisReply array(std::vector<RedisReply> elements) {
  RedisReply r;
  r.type = RedisReply::Type::kArray;
  r.elements = std::move(elements);
  return r;
}
// Flattens one level of an array for comparison. Nil is spelled out so that it can't pass for an
// empty text.
std::vector<std::string> texts(const RedisReply& reply) {
  std::vector<std::string> out;
  for (const auto& e : reply.elements) out.push_back(e.type == RedisReply::Type::kNil ? "(nil)" : e.text);
  return out;
}

TEST(RedisWire, APlainReadIsShapedAsTheFunctionsReadAndFallsBackWhenTheNodeChangedBetweenItsSteps) {
  using Kind = RedisPlainReadStep::Kind;
  // The empty field name is the place of the node's own value. In byte order "0" follows "/"
  // directly, so the range from "[/" up to but excluding "(0" holds exactly the places that begin
  // with a slash.
  EXPECT_EQ(redisPlainReadCommands({"t"}),
            (std::vector<std::vector<std::string>>{
                {"HMGET", "qv:{t}:v", "", "#rev"},
                {"ZRANGE", "qv:{t}:p", "[/", "(0", "BYLEX", "LIMIT", "0", "100001"}}));
  // The same bounds below a deeper node: "/a/b" lies between "/a/" and "/a0", while "/a" sorts
  // before the range and "/ab" after it.
  EXPECT_EQ(redisPlainReadCommands({"t", "a"})[1],
            (std::vector<std::string>{"ZRANGE", "qv:{t}:p", "[/a/", "(/a0", "BYLEX", "LIMIT", "0", "100001"}));
  // The member first holds one reply per command, in order: the node's own value with the
  // revision, then the places below it. An expected reply is compared just for kDone, so the other
  // kinds leave it empty.
  struct Case {
    const char* what;
    TreePath path;
    std::vector<RedisReply> first;
    Kind kind;
    std::vector<std::string> reply;  // kDone: the reply qv_read would give
  };
  // The node's own text decides the result even when places are listed below it, and the read then
  // ends without a second step. A missing or unreadable revision becomes "0", and a reply with
  // nothing after it stands for a missing node.
  const std::vector<Case> cases = {
      {"a text at a top-level node is all of it", {"t"}, {array({str("sx"), str("2")}), array({str("/odd")})},
       Kind::kDone, {"2", "", "sx"}},
      {"a revision that is no number reads as 0", {"t"}, {array({nil(), str("x1")}), array({})}, Kind::kDone, {"0"}},
      {"a text below it", {"t", "a"}, {array({str("sx"), str("3")}), array({str("/a/b")})}, Kind::kDone,
       {"3", "", "sx"}},
      {"a missing node", {"t", "a"}, {array({nil(), nil()}), array({})}, Kind::kDone, {"0"}},
      {"a branch asks for its values", {"t", "a"}, {array({nil(), str("3")}), array({str("/a/b"), str("/a/c")})},
       Kind::kValues, {}},
      {"an error (a user without the commands)", {"t", "a"},
       {[] { RedisReply e; e.type = RedisReply::Type::kError; e.text = "NOPERM"; return e; }(), array({})},
       Kind::kFallBack, {}},
  };
  for (const Case& c : cases) {
    const RedisPlainReadStep step = redisPlainReadFirst(c.path, c.first);
    EXPECT_EQ(step.kind, c.kind) << c.what;
    if (c.kind == Kind::kDone) {
      EXPECT_EQ(texts(step.reply), c.reply) << c.what;
    }
  }

  const RedisPlainReadStep branch =
      redisPlainReadFirst({"t", "a"}, {array({nil(), str("3")}), array({str("/a/b"), str("/a/c/d")})});
  ASSERT_EQ(branch.commands.size(), 1u);
  // The revision is asked for again, now as the first field, so the second step can compare it
  // with the 3 seen in the first. Places go out in full, as they are stored.
  EXPECT_EQ(branch.commands[0], (std::vector<std::string>{"HMGET", "qv:{t}:v", "#rev", "/a/b", "/a/c/d"}));
  // A place that lost its value (written around the functions) is left out.
  const RedisPlainReadStep values = redisPlainReadValues(branch, {array({str("3"), str("s1"), nil()})});
  EXPECT_EQ(values.kind, Kind::kDone);
  // The node's own path is cut from each place, "/a/b" becoming "/b", so the result has the same
  // shape as a reply from the functions.
  EXPECT_EQ(texts(values.reply), (std::vector<std::string>{"3", "/b", "s1"}));
  // Another revision: written between the steps, so the places may be out of date.
  EXPECT_EQ(redisPlainReadValues(branch, {array({str("4"), str("s1"), str("s2")})}).kind, Kind::kFallBack);
  // Three fields were asked for and two came back, so values can no longer be matched to places by
  // position.
  EXPECT_EQ(redisPlainReadValues(branch, {array({str("3"), str("s1")})}).kind, Kind::kFallBack);

  // A node of many places is asked for in pieces, each with the revision.
  std::vector<RedisReply> many;
  // One place more than a piece holds: numbers 0 to kPlainReadPiece - 1 fill the first command,
  // and the last place goes alone into the second.
  for (size_t i = 0; i < kPlainReadPiece + 1; ++i) many.push_back(str("/a/" + std::to_string(i)));
  const RedisPlainReadStep large = redisPlainReadFirst({"t", "a"}, {array({nil(), str("8")}), array(many)});
  ASSERT_EQ(large.commands.size(), 2u);
  EXPECT_EQ(large.commands[1], (std::vector<std::string>{"HMGET", "qv:{t}:v", "#rev", "/a/" + std::to_string(kPlainReadPiece)}));
}

// The kept copy is stored data like any other: a copy anyone with the game's password wrote is
// read only in the functions' form, its odd values left out as a read leaves them out.
TEST(RedisWire, AKeptCopyIsReadOnlyInTheFunctionsFormAndAnythingElseGoesThePlainWay) {
  EXPECT_EQ(redisKeptReadCommand({"t", "a"}),
            (std::vector<std::string>{"FCALL", "qv_get", "2", "qv:{t}:v", "qv:{t}:p", "t/a"}));
  // A kept copy is one flat string of netstrings, place and value by turns, with places relative
  // to the node.
  const std::string good = netstring("/b") + netstring("s1") + netstring("/c/d") + netstring("i7");
  struct Case {
    const char* what;
    RedisReply reply;
    std::optional<std::string> leaves;  // place=value of each value read, or no copy
    size_t skipped = 0;
  };
  // Broken framing, an unpaired place or a bad revision rejects the copy as a whole. A well-framed
  // pair that can't be used costs just itself and is counted: the three odd ones are a bad key, a
  // bad integer and a value for the node itself beside values below it. A repeated place counts as
  // one skipped, even with an equal value.
  const std::vector<Case> cases = {
      {"a copy", array({str("5"), str(good)}), "b=1 c/d=7 "},
      {"in any order", array({str("5"), str(netstring("/c/d") + netstring("i7") + netstring("/b") + netstring("s1"))}),
       "b=1 c/d=7 "},
      {"no copy: the revision alone", str("5"), std::nullopt},
      {"no copy: an error (out of memory)", [] { RedisReply e; e.type = RedisReply::Type::kError; e.text = "OOM"; return e; }(),
       std::nullopt},
      {"a revision that is no number", array({str("x"), str(good)}), std::nullopt},
      {"a copy cut short", array({str("5"), str(good.substr(0, good.size() - 1))}), std::nullopt},
      {"a place without its value", array({str("5"), str(good + netstring("/e"))}), std::nullopt},
      {"a length that is no number", array({str("5"), str("2x:/b2:s1")}), std::nullopt},
      {"an empty copy", array({str("5"), str("")}), std::nullopt},
      {"a nil copy", array({str("5"), nil()}), std::nullopt},
      {"odd values left out", array({str("5"), str(good + netstring("/bad.key") + netstring("sx") + netstring("/n") +
                                                   netstring("inope") + netstring("") + netstring("sown"))}),
       "b=1 c/d=7 ", 3},
      {"a place given twice", array({str("5"), str(good + netstring("/b") + netstring("s1"))}), "b=1 c/d=7 ", 1},
  };
  for (const Case& c : cases) {
    const auto read = parseRedisKept(c.reply, 2);
    // Whether there is a copy is settled first, because the checks after it dereference both
    // optionals.
    ASSERT_EQ(read.has_value(), c.leaves.has_value()) << c.what;
    if (!read) continue;
    EXPECT_EQ(read->revision, 5u) << c.what;
    EXPECT_EQ(read->skipped, c.skipped) << c.what;
    std::string leaves;
    // Writing the leaves into one string shows place, value and nesting together. The expected
    // text is the same for both input orders, so the walk must not depend on the order in the
    // copy.
    forEachLeaf(read->node, [&](const std::string& place, const TreeNode& leaf) {
      leaves += place.substr(1) + "=" + (leaf.kind == TreeNode::Kind::kText ? leaf.text : std::to_string(leaf.integer)) + " ";
    });
    EXPECT_EQ(leaves, *c.leaves) << c.what;
  }
  // More values than a node may hold is no copy the functions make.
  std::string huge;
  // The bound is inclusive, so this makes kMaxNodeLeaves + 1 distinct places, one too many. The
  // copy is refused, not cut down to the limit.
  for (size_t i = 0; i <= kMaxNodeLeaves; ++i) huge += netstring("/" + std::to_string(i)) + netstring("s");
  EXPECT_FALSE(parseRedisKept(array({str("5"), str(huge)}), 2));
}

TEST(RedisWire, ATopLevelNodeHashesToTheSlotOfItsTagAndClusterRepliesParse) {
  // Slots as the cluster computes them (CLUSTER KEYSLOT of the keys), braces written in the tag.
  const std::vector<std::pair<std::string, uint16_t>> slots = {
      {"foo", 12182}, {"123456789", 12739}, {"}", 14708}, {"bench_1", 4515}};
  // The slot is the CRC16 of the tag modulo 16384. For "123456789" the checksum is 0x31C3, or
  // 12739, which the modulo leaves as it is.
  for (const auto& [top, slot] : slots) EXPECT_EQ(redisSlotOf(top), slot) << top;
  EXPECT_NE(redisSlotOf("}"), redisSlotOf("%"));
  // Any key, by the cluster's own rule for its braces (CLUSTER KEYSLOT): the service's counters
  // are keys without a tag, each on the primary of its own slot.
  const std::vector<std::pair<std::string, uint16_t>> keySlots = {
      {"qv:quota:bytes:0123456789abcdef0123456789abcdef", 5664},
      {"qv:quota:new:127.0.0.1", 11772},
      {"qv:quota:new:2001:db8:1:2::", 6888},
      {"q{b}", 3300},
      {"x{y}z{w}", 12222},  // the first tag only
      {"a{}b", 13694},      // an empty tag: the whole key
      {"{}{x}", 3257},
      {"{a", 10276},  // no closing brace: the whole key
  };
  for (const auto& [key, slot] : keySlots) EXPECT_EQ(redisKeySlot(key), slot) << key;
  // redisSlotOf takes a node name and redisKeySlot a complete key. They must agree, or a command
  // would be sent to a server that doesn't hold its keys.
  EXPECT_EQ(redisKeySlot(redisNamesFor("foo").values), redisSlotOf("foo"));

  auto integer = [](long long n) {
    RedisReply r;
    r.type = RedisReply::Type::kInteger;
    r.integer = n;
    return r;
  };
  auto node = [&](std::string host, long long port, std::string id) { return array({str(host), integer(port), str(id)}); };
  // Each entry is first slot, last slot, then the nodes serving them, the primary before its
  // replicas. The parsed range keeps the address of that first node.
  const RedisReply good = array({array({integer(0), integer(5460), node("10.0.0.1", 7000, "a"), node("10.0.0.4", 7003, "d")}),
                                 array({integer(5461), integer(16383), node("10.0.0.2", 7001, "b")})});
  const auto ranges = parseClusterSlots(good);
  ASSERT_TRUE(ranges);
  ASSERT_EQ(ranges->size(), 2u);
  EXPECT_EQ((*ranges)[1].first, 5461);
  EXPECT_EQ((*ranges)[1].last, 16383);
  EXPECT_EQ((*ranges)[0].host, "10.0.0.1");
  EXPECT_EQ((*ranges)[0].port, 7000);
  EXPECT_EQ((*ranges)[0].id, "a");
  // Refused in turn: a reply that is no array, a slot past 16383, a range running backwards, a
  // port past 65535, and a range without a node.
  for (const RedisReply& odd : {str("x"), array({array({integer(0), integer(16384), node("h", 1, "a")})}),
                                array({array({integer(9), integer(3), node("h", 1, "a")})}),
                                array({array({integer(0), integer(3), node("h", 70000, "a")})}),
                                array({array({integer(0), integer(3)})})})
    EXPECT_FALSE(parseClusterSlots(odd));

  const auto moved = parseRedisRedirect("MOVED 3999 127.0.0.1:6381");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->kind, RedisRedirect::Kind::kMoved);
  EXPECT_EQ(moved->slot, 3999);
  EXPECT_EQ(moved->host, "127.0.0.1");
  EXPECT_EQ(moved->port, 6381);
  // An IPv6 address has colons of its own, so the port is what follows the last one: "::1:7000"
  // splits into "::1" and 7000.
  EXPECT_EQ(parseRedisRedirect("ASK 1 ::1:7000")->host, "::1");
  // This error and TRYAGAIN name no slot or address, so callers must look at the kind before using
  // those fields.
  EXPECT_EQ(parseRedisRedirect("CLUSTERDOWN The cluster is down")->kind, RedisRedirect::Kind::kClusterDown);
  EXPECT_EQ(parseRedisRedirect("TRYAGAIN Multiple keys request during rehashing")->kind, RedisRedirect::Kind::kTryAgain);
  // Other errors give no redirect, and neither does a MOVED without arguments, with a slot that is
  // no number or past 16383, with port 0, or with an empty host.
  for (std::string_view odd : {"QVTREE bad key", "MOVED", "MOVED x h:1", "MOVED 16384 h:1", "MOVED 1 h:0", "MOVED 1 :5"})
    EXPECT_FALSE(parseRedisRedirect(odd)) << odd;
}

// A text with values below it (written around the functions) read as the text or as the values
// below it, by the order the server happened to list them in.
TEST(RedisWire, ATextWithValuesBelowItWrittenAroundTheFunctionsReadsAsTheTextInAnyOrder) {
  // Place "/a" holds the text x while "/a/b" lies below it. The first list names the text before
  // the value below, the second after it.
  const std::vector<std::vector<RedisReply>> orders = {
      {str("3"), str("/a"), str("sx"), str("/a/b"), str("sy"), str("/c"), str("s1")},
      {str("3"), str("/c"), str("s1"), str("/a/b"), str("sy"), str("/a"), str("sx")}};
  for (const auto& order : orders) {
    const auto read = parseRedisRead(array(order));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->node->children.at("a")->text, "x");
    // The value below must be gone in both orders, even where it was read before the text. The
    // neighbour "/c" stays untouched by the conflict.
    EXPECT_TRUE(read->node->children.at("a")->children.empty());
    EXPECT_EQ(read->node->children.at("c")->text, "1");
  }
}

TEST(RedisWire, RedisUrlsNameAHostAndAPort) {
  const auto url = parseRedisUrl("redis://127.0.0.1:6390");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "127.0.0.1");
  EXPECT_EQ(url->port, 6390);
  EXPECT_TRUE(parseRedisUrl("localhost:7000"));
  // Refused in turn: no port, no host, port 0, a port past 65535, a user name before the host, and
  // a port that is no number.
  for (std::string_view bad : {"redis://host", "redis://:6379", "redis://h:0", "redis://h:70000", "redis://u@h:1", "h:x"})
    EXPECT_FALSE(parseRedisUrl(bad)) << bad;
}

}  // namespace
}  // namespace quorvalle
