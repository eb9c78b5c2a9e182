// The checks every value and field a game sends the service passes, and what a game makes of a
// node the service sends.
#include "platform/treedb/service_wire.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/treedb/service_tree_database.h"

namespace quorvalle {
namespace {

ServiceJson parsed(std::string_view text) { return ServiceJson::parse(text, nullptr, false); }

// A JSON value nested `levels` objects deep, holding a text at the bottom.
std::string nested(size_t levels) {
  std::string text;
  for (size_t i = 0; i < levels; ++i) text += "{\"d\":";
  text += "\"bottom\"";
  for (size_t i = 0; i < levels; ++i) text += "}";
  return text;
}

TEST(ServiceWire, AWriteFromAGameIsRefusedUnlessAStoredNodeCouldHoldIt) {
  struct Case {
    const char* name;
    std::string json;
    size_t pathKeys;
    bool accepted;
  };
  std::string manyLeaves = "{";
  for (size_t i = 0; i <= kMaxLeavesPerWrite; ++i) manyLeaves += (i ? ",\"" : "\"") + std::to_string(i) + "\":1";
  manyLeaves += "}";
  std::string large = "{";
  for (int i = 0; i < 17; ++i) large += (i ? ",\"" : "\"") + std::to_string(i) + "\":\"" + std::string(kMaxTextBytes, 'x') + "\"";
  large += "}";
  const std::vector<Case> cases = {
      {"a text", R"("100 = 25 * 4")", 2, true},
      {"an integer", "-17", 1, true},
      {"the largest integer", "9223372036854775807", 1, true},
      {"a removal", "null", 1, true},
      {"a posted game", R"({"players":{"0":"Wordsmith UK"},"gameid":17})", 2, true},
      {"a 26-digit score", "12345678901234567890123456", 1, false},
      {"one past the largest integer", "9223372036854775808", 1, false},
      {"a fraction", "1.5", 1, false},
      {"a boolean", "true", 1, false},
      {"a list", R"(["a","b"])", 1, false},
      {"an empty node", "{}", 1, false},
      {"an empty node inside", R"({"a":{}})", 1, false},
      {"a null child", R"({"a":null})", 1, false},
      {"a refused key", R"({"a.b":"x"})", 1, false},
      {"a key with a slash", R"({"a/b":"x"})", 1, false},
      {"an empty key", R"({"":"x"})", 1, false},
      {"a text at the limit", "\"" + std::string(kMaxTextBytes, 'x') + "\"", 1, true},
      {"a text over the limit", "\"" + std::string(kMaxTextBytes + 1, 'x') + "\"", 1, false},
      {"as deep as the tree goes", nested(kMaxDepth - 1), 1, true},
      {"deeper than the tree goes", nested(kMaxDepth), 1, false},
      {"very deep", nested(100'000), 1, false},
      {"too many values", manyLeaves, 1, false},
      {"too many bytes", large, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ServiceJson json = parsed(c.json);
    ASSERT_FALSE(json.is_discarded());
    std::string problem;
    const auto node = writeFromJson(json, c.pathKeys, problem);
    EXPECT_EQ(node.has_value(), c.accepted) << problem;
    EXPECT_EQ(problem.empty(), c.accepted);
  }
}

TEST(ServiceWire, AValueTravelsBothWaysUnchanged) {
  std::string problem;
  const auto node = writeFromJson(parsed(R"({"LettersToSubmit":{"0":"Q","1":"U"},"gameid":17,"10":"ten","9":"nine"})"),
                                  1, problem);
  ASSERT_TRUE(node) << problem;
  size_t skipped = 0;
  const NodePtr back = nodeFromJson(parsed(dumpServiceMessage(nodeToJson(*node))), 1, skipped);
  EXPECT_TRUE(sameTree(back, *node));
  EXPECT_EQ(skipped, 0u);
  // Digits and a number stay apart.
  EXPECT_EQ(nodeToJson(makeTextNode("17")), ServiceJson("17"));
  EXPECT_EQ(nodeToJson(makeIntegerNode(17)), ServiceJson(17));
}

// A listener is sent what changed, not its whole node: the changes, as they travel, must turn
// the node the game holds into the node the server holds, and a change of one entry of a wide
// node must be that entry alone.
TEST(ServiceWire, AListenersChangesTravelAsTheSubtreesThatChanged) {
  const auto node = [](std::string_view json) {
    size_t skipped = 0;
    return nodeFromJson(parsed(json), 1, skipped);
  };
  struct Case {
    const char* name;
    NodePtr before, after;
    std::vector<std::string> paths;  // where the changes are, in order
  };
  const NodePtr board = node(R"({"a":"1","b":{"x":"2","y":"3"},"c":4})");
  const std::vector<Case> cases = {
      {"nothing changed", board, board, {}},
      {"one entry replaced", board, node(R"({"a":"1","b":{"x":"2","y":"9"},"c":4})"), {"b/y"}},
      {"one entry added, one removed", board, node(R"({"a":"1","b":{"x":"2","y":"3"},"d":"new"})"), {"c", "d"}},
      {"a branch becomes a text", board, node(R"({"a":"1","b":"flat","c":4})"), {"b"}},
      {"a text becomes a branch", board, node(R"({"a":{"deep":"1"},"b":{"x":"2","y":"3"},"c":4})"), {"a"}},
      {"a branch's last child goes", node(R"({"a":"1","b":{"x":"2"}})"), node(R"({"a":"1"})"), {"b"}},
      {"the node comes", nullptr, board, {""}},
      {"the node goes", board, nullptr, {""}},
      {"the node is a text now", board, makeTextNode("plain"), {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto changes = nodeChanges(c.before, c.after, 16);
    ASSERT_TRUE(changes);
    std::vector<std::string> paths;
    for (const auto& change : *changes) paths.push_back(joinPath(change.path));
    EXPECT_EQ(paths, c.paths);
    size_t skipped = 0;
    const auto applied = applyJsonChanges(c.before, parsed(dumpServiceMessage(changesToJson(*changes))), 1, skipped);
    ASSERT_TRUE(applied);
    EXPECT_TRUE(sameTree(*applied, c.after)) << nodeToJson(*applied).dump();
  }

  // A write to one entry of a board of 5,000: one change, found without comparing the rest.
  TreeChildren many;
  for (int i = 0; i < 5000; ++i) many.set("player" + std::to_string(i), makeTextNode("00010 "));
  const NodePtr wide = makeBranchNode(many);
  const std::vector<std::string> entry = {"player42"};
  const auto one = nodeChanges(wide, withSubtree(wide, entry, makeTextNode("00011 ")), 16);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(joinPath((*one)[0].path), "player42");
  // Past the limit the whole node says it better.
  EXPECT_FALSE(nodeChanges(board, node(R"({"e":"1","f":"2","g":"3"})"), 2));

  // What no server of ours sends is refused whole.
  size_t skipped = 0;
  for (const char* odd : {R"({"b":"x"})", R"([["b"]])", R"([[1,"x"]])", R"([["a..b","x"]])", R"([["/b","x"]])"})
    EXPECT_FALSE(applyJsonChanges(board, parsed(odd), 1, skipped)) << odd;
}

TEST(ServiceWire, OddDataFromTheServerIsLeftOutOfANodeNotTrusted) {
  size_t skipped = 0;
  const NodePtr node = nodeFromJson(
      parsed(R"({"ok":"x","a.b":"bad key","f":1.5,"l":[1],"t":true,"n":null,"e":{},"deep":)" + nested(kMaxDepth) + "}"), 1,
      skipped);
  ASSERT_TRUE(node);
  ASSERT_EQ(node->kind, TreeNode::Kind::kBranch);
  // "n" and "e" hold nothing, which is no fault; everything else odd is counted. "deep" holds
  // nothing but a text below the deepest level, so it goes with it.
  EXPECT_EQ(node->children.size(), 1u);
  EXPECT_TRUE(node->children.find("ok") != node->children.end());
  EXPECT_EQ(skipped, 5u);
}

TEST(ServiceWire, RequestFieldsOutsideTheirBoundsAreRefused) {
  struct Case {
    const char* json;
    bool idOk;
    bool pathOk;
  };
  const std::vector<Case> cases = {
      {R"({"op":"read","id":1,"path":"boards/letters"})", true, true},
      {R"({"op":"read","id":9007199254740991,"path":"a"})", true, true},
      {R"({"op":"read","id":9007199254740992,"path":"a"})", false, true},
      {R"({"op":"read","id":0,"path":"a"})", false, true},
      {R"({"op":"read","id":-1,"path":"a"})", false, true},
      {R"({"op":"read","id":"1","path":"a"})", false, true},
      {R"({"op":"read","id":1.5,"path":""})", false, false},   // the root
      {R"({"op":"read","path":"a//b"})", false, false},
      {R"({"op":"read","path":"a/b.c"})", false, false},
      {R"({"op":"read","path":7})", false, false},
      {R"({"op":"read"})", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const ServiceJson message = parsed(c.json);
    EXPECT_EQ(messageId(message).has_value(), c.idOk);
    std::string problem;
    EXPECT_EQ(messagePath(message, problem).has_value(), c.pathOk) << problem;
  }
  std::string deep = R"({"path":")";
  for (size_t i = 0; i <= kMaxDepth; ++i) deep += i ? "/k" : "k";
  std::string problem;
  EXPECT_FALSE(messagePath(parsed(deep + "\"}"), problem));
  EXPECT_EQ(messageOp(parsed(R"({"op":5})")), "");
  EXPECT_EQ(messageOp(parsed(R"([1,2])")), "");
}

// An entry is looked for in one shard only, so the shard a key goes to must be the same on every
// machine and in every version: these are what the stored entries of earlier runs are under.
TEST(ServiceWire, TheServicesEntriesGoToShardsThatNeverMove) {
  struct Case {
    std::string_view base;
    std::string key;
    std::string shard;
  };
  const std::vector<Case> cases = {
      {kServiceIdentitiesKey, "0123456789abcdef0123456789abcdef", "serviceIdentities_b5"},
      {kServiceMatchesKey, "AnnGBKitGB", "serviceMatches_3e"},
      {kServicePlayerKeysKey, "WrenNZ", "servicePlayerKeys_db"},
      {kServiceConnectionsKey, "", "serviceConnections_c5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(serviceShardOf(c.base, c.key), c.shard) << c.key;
    EXPECT_EQ(serviceEntryPath(c.base, c.key), c.shard + "/" + c.key);
  }
  // Random ids spread over every shard.
  std::set<std::string> shards;
  for (int i = 0; i < 20'000; ++i) shards.insert(serviceShardOf(kServiceIdentitiesKey, std::to_string(i * 7919)));
  EXPECT_EQ(shards.size(), kServiceNodeShards);
}

TEST(ServiceWire, ServiceAddressesGoThroughTlsOffThisMachine) {
  struct Case {
    std::string url;
    bool accepted;
    std::vector<bool> tls;  // each process's, in the order given
  };
  std::string seventeen = "qvs://127.0.0.1:1";
  for (int i = 2; i <= 17; ++i) seventeen += ",127.0.0.1:" + std::to_string(i);
  const std::vector<Case> cases = {
      {"qvs://127.0.0.1:8765", true, {false}}, {"qvs://localhost:8765", true, {false}},
      {"qvs://[::1]:8765", true, {false}},     {"qvs://play.example.org:443", true, {true}},
      {"qvs://10.1.2.3:8765", true, {true}},   {"qvs://127.0.0.1.example.org:1", true, {true}},
      {"qvs://[2001:db8::1]:443", true, {true}}, {"redis://127.0.0.1:6379", false, {}},
      {"qvs://127.0.0.1", false, {}},     {"qvs://:8765", false, {}},
      {"qvs://host:0", false, {}},        {"qvs://host:65536", false, {}},
      {"qvs://ho st:1", false, {}},       {"qvs://[nonsense]:1", false, {}},
      // A service run as several processes.
      {"qvs://127.0.0.1:8765,127.0.0.1:8766", true, {false, false}},
      {"qvs://[::1]:1,play.example.org:443,localhost:2", true, {false, true, false}},
      {seventeen.substr(0, seventeen.rfind(',')), true, std::vector<bool>(16, false)},
      {seventeen, false, {}},
      {"qvs://127.0.0.1:8765,", false, {}},  {"qvs://,127.0.0.1:8765", false, {}},
      {"qvs://127.0.0.1:8765,,127.0.0.1:8766", false, {}},
      {"qvs://127.0.0.1:8765, 127.0.0.1:8766", false, {}},
      {"qvs://127.0.0.1:8765,qvs://127.0.0.1:8766", false, {}},
      {"qvs://127.0.0.1:8765,127.0.0.1", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto endpoints = parseServiceUrl(c.url);
    ASSERT_EQ(endpoints.has_value(), c.accepted);
    if (endpoints) {
      std::vector<bool> tls;
      for (const auto& e : *endpoints) tls.push_back(e.tls);
      EXPECT_EQ(tls, c.tls);
    }
  }
  const auto two = parseServiceUrl("qvs://10.0.0.1:8765,[2001:db8::2]:8766");
  ASSERT_TRUE(two);
  EXPECT_EQ((*two)[0].host, "10.0.0.1");
  EXPECT_EQ((*two)[0].port, 8765);
  EXPECT_EQ((*two)[1].host, "2001:db8::2");
  EXPECT_EQ((*two)[1].port, 8766);
}

}  // namespace
}  // namespace quorvalle
