#include "platform/treedb/tree_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "platform/treedb/tree_snapshot.h"

namespace quorvalle {
namespace {

NodePtr text(std::string t) { return makeTextNode(std::move(t)); }

// Renders a tree on one line so that a whole shape can be compared at once. A missing node is "-",
// a leaf is its encoded form, and every child of a branch ends with a comma, the last one too:
// {ok:sfine,}.
std::string describe(const NodePtr& node) {
  if (!node) return "-";
  if (node->kind != TreeNode::Kind::kBranch) return encodeLeaf(*node);
  std::string out = "{";
  for (const auto& [k, c] : node->children) out += k + ":" + describe(c) + ",";
  return out + "}";
}

// The text at m/gamePicked has to give way when a child is written below it, since a node is
// either a leaf or a branch. Removing that only child then empties gamePicked, m and the root in
// turn, which leaves a null root.
TEST(TreeNode, AWriteBelowALeafReplacesItAndARemovalPrunesEmptyBranches) {
  NodePtr root = withSubtree(nullptr, TreePath{"m", "gamePicked"}, text("letters"));
  root = withSubtree(root, TreePath{"m", "gamePicked", "game"}, text("none"));
  EXPECT_EQ(describe(root), "{m:{gamePicked:{game:snone,},},}");
  root = withSubtree(root, TreePath{"m", "gamePicked", "game"}, nullptr);
  EXPECT_EQ(root, nullptr) << "branches left without children disappear";
}

// Compares pointers, not contents: a write that changes nothing must hand back the very same root.
// That covers an equal text, the removal of a missing key and a removal that runs on below the
// leaf b, which must leave that leaf in place.
TEST(TreeNode, UnchangedWritesKeepTheSamePointer) {
  const NodePtr root = withSubtree(nullptr, TreePath{"a", "b"}, text("x"));
  EXPECT_EQ(withSubtree(root, TreePath{"a", "b"}, text("x")), root);
  EXPECT_EQ(withSubtree(root, TreePath{"a", "missing"}, nullptr), root);
  EXPECT_EQ(withSubtree(root, TreePath{"a", "b", "below", "a", "text"}, nullptr), root);
  EXPECT_NE(withSubtree(root, TreePath{"a", "b"}, makeIntegerNode(1)), root);
}

TEST(TreeNode, LeavesRoundTripThroughTheirEncodedForm) {
  NodePtr root = withSubtree(nullptr, TreePath{"n", "0"}, makeIntegerNode(-42));
  root = withSubtree(root, TreePath{"n", "1"}, text("a b\nc"));
  // An empty text is still a leaf, encoded as the bare tag "s"; it must not be taken for a missing
  // node.
  root = withSubtree(root, TreePath{"t"}, text(""));
  std::vector<std::pair<std::string, std::string>> leaves;
  forEachLeaf(root, [&](const std::string& place, const TreeNode& leaf) { leaves.emplace_back(place, encodeLeaf(leaf)); });
  EXPECT_EQ(leaves, (std::vector<std::pair<std::string, std::string>>{{"/n/0", "i-42"}, {"/n/1", "sa b\nc"}, {"/t", "s"}}));
  size_t skipped = 0;
  EXPECT_TRUE(sameTree(buildFromLeaves(leaves, &skipped), root));
  EXPECT_EQ(skipped, 0u);
}

TEST(TreeNode, OddLeavesAreSkippedWhenBuilding) {
  // Besides the good first leaf there are a key with a dot, a path without a leading slash, a path
  // without a key, digits followed by a letter, an integer beyond 64 bits, an unknown tag and an
  // empty encoding. Each must be counted in skipped, 7 of the 8, without stopping the build.
  const std::vector<std::pair<std::string, std::string>> leaves = {
      {"/ok", "sfine"}, {"/bad.key", "sx"}, {"no-slash", "sx"}, {"/", "sx"}, {"/n", "i12x"}, {"/n2", "i99999999999999999999"},
      {"/k", "?x"}, {"/e", ""}};
  size_t skipped = 0;
  const NodePtr node = buildFromLeaves(leaves, &skipped);
  EXPECT_EQ(describe(node), "{ok:sfine,}");
  EXPECT_EQ(skipped, leaves.size() - 1);
}

// The builder and a sequence of withSubtree writes agree on seeded random leaves.
TEST(TreeNode, BuilderAgreesWithWritesOnRandomLeaves) {
  std::mt19937 random(7);
  // Five keys and paths of one to three steps make the eight leaves of a round likely to collide:
  // the same path twice, a leaf above an earlier one, or one below it. Each leaf's text is its
  // index i, so a mismatch shows which write won.
  const std::vector<std::string> keys = {"0", "1", "10", "a", "b"};
  for (int round = 0; round < 200; ++round) {
    TreeBuilder builder;
    NodePtr written;
    for (int i = 0; i < 8; ++i) {
      TreePath path;
      const int depth = 1 + int(random() % 3);
      for (int d = 0; d < depth; ++d) path.push_back(keys[random() % keys.size()]);
      NodePtr leaf = text(std::to_string(i));
      builder.add(path, leaf);
      written = withSubtree(written, path, leaf);
    }
    ASSERT_TRUE(sameTree(builder.build(), written)) << describe(builder.build()) << " vs " << describe(written);
  }
}

TEST(TreeSnapshot, ReadsEveryShapeAsTextWithoutFailing) {
  const NodePtr node = withSubtree(nullptr, TreePath{"x"}, text("t"));
  // One snapshot each of a branch, a leaf and a missing node. A child asked of a leaf does not
  // exist but still carries the key it was asked for.
  const TreeSnapshot branch("k", node), leaf("x", node->children.at("x")), none("gone", nullptr);
  EXPECT_EQ(branch.text(), "");
  EXPECT_EQ(leaf.child("anything").text(), "");
  EXPECT_EQ(leaf.child("anything").key(), "anything");
  EXPECT_FALSE(none.exists());
  EXPECT_EQ(none.children().size(), 0u);
  EXPECT_EQ(TreeSnapshot("i", makeIntegerNode(10)).text(), "10");
}

}  // namespace
}  // namespace quorvalle

namespace quorvalle {
namespace {

// The children map against std::map under random changes: order, lookups, sizes, equality and
// the differences between a map and the one a change made from it.
TEST(TreeChildren, BehavesLikeASortedMapAndDiffsOnlyWhatChanged) {
  std::mt19937 random(7);
  std::vector<std::string> keys;
  // Mixes 40 keys such as "k1" with 20 numeric ones such as "0", "21" and "42", so KeyOrder has
  // both kinds to sort.
  for (int i = 0; i < 60; ++i) keys.push_back(i % 3 ? "k" + std::to_string(i) : std::to_string(i * 7));
  std::vector<NodePtr> values;
  // Only five nodes are shared by all keys, so a set often stores the pointer already there, which
  // must not show up as a difference.
  for (int i = 0; i < 5; ++i) values.push_back(makeIntegerNode(i));
  TreeChildren map;
  std::map<std::string, NodePtr, KeyOrder> model;
  for (int step = 0; step < 3000; ++step) {
    // The copy has to keep its contents while map changes below; both the difference and the
    // equality checks rely on it.
    const TreeChildren before = map;
    const auto modelBefore = model;
    const std::string& key = keys[random() % keys.size()];
    if (random() % 3 == 0) {
      map.erase(key);
      model.erase(key);
    } else {
      const NodePtr& value = values[random() % values.size()];
      map.set(key, value);
      model[key] = value;
    }
    ASSERT_EQ(map.size(), model.size());
    auto it = map.begin();
    for (const auto& [k, v] : model) {
      ASSERT_NE(it, map.end());
      ASSERT_EQ(it->first, k);
      ASSERT_EQ(it->second, v);
      ++it;
    }
    ASSERT_EQ(it, map.end());
    auto found = map.find(key);
    ASSERT_EQ(found != map.end(), model.count(key) == 1);
    if (found != map.end()) {
      // An iterator from find() walks on in order.
      auto next = model.upper_bound(key);
      ++found;
      ASSERT_EQ(found == map.end(), next == model.end());
      if (next != model.end()) {
        ASSERT_EQ(found->first, next->first);
      }
    }
    std::vector<std::string> diff, expected;
    TreeChildren::forEachDifference(before, map, [&](const std::string& k, const NodePtr* b, const NodePtr* a) {
      // Marks on which side the key was present: "k1a" was added, "k1b" removed and "k1ba" given
      // another value.
      diff.push_back(k + (b ? "b" : "") + (a ? "a" : ""));
    });
    // Works out the changed keys from the two models alone. They are collected in the order of
    // keys, hence the sort by KeyOrder before the comparison.
    for (const auto& k : keys) {
      const auto b = modelBefore.find(k);
      const auto a = model.find(k);
      const bool inB = b != modelBefore.end(), inA = a != model.end();
      if (inB != inA || (inB && b->second != a->second)) expected.push_back(k);
    }
    std::sort(expected.begin(), expected.end(), KeyOrder());
    ASSERT_EQ(diff.size(), expected.size());
    for (size_t i = 0; i < diff.size(); ++i) ASSERT_EQ(diff[i].substr(0, expected[i].size()), expected[i]);
    ASSERT_EQ(map.equals(before, [](const NodePtr& x, const NodePtr& y) { return x == y; }), modelBefore == model);
  }
  // The same keys set in another order make an equal map.
  TreeChildren other;
  for (auto it = model.rbegin(); it != model.rend(); ++it) other.set(it->first, it->second);
  EXPECT_TRUE(other.equals(map, [](const NodePtr& x, const NodePtr& y) { return x == y; }));
}

// Equality walks two maps in step, so a map built in one pass must take exactly the shape the
// same keys set one by one take; a change to it must then diff as it does on the other.
TEST(TreeChildren, AMapBuiltFromSortedChildrenHasTheShapeOfOneBuiltKeyByKey) {
  std::mt19937 random(11);
  const auto same = [](const NodePtr& x, const NodePtr& y) { return x == y; };
  const NodePtr value = makeIntegerNode(1);
  for (int round = 0; round < 300; ++round) {
    std::map<std::string, NodePtr, KeyOrder> model;
    const size_t count = random() % 40;
    for (size_t i = 0; i < count; ++i)
      model[random() % 2 ? std::to_string(random() % 1000) : "k" + std::to_string(random() % 1000)] = value;
    TreeChildren oneByOne;
    for (const auto& [k, v] : model) oneByOne.set(k, v);
    TreeChildren built = TreeChildren::fromSorted({model.begin(), model.end()});
    ASSERT_EQ(built.size(), model.size());
    ASSERT_TRUE(built.equals(oneByOne, same));
    ASSERT_TRUE(std::equal(built.begin(), built.end(), model.begin(), model.end()));
    oneByOne.set("k5000", value);
    built.set("k5000", value);
    ASSERT_TRUE(built.equals(oneByOne, same));
  }
  EXPECT_TRUE(TreeChildren::fromSorted({}).empty());
}

// What a read builds from stored values in any order must be what writing them deepest first
// makes (a text replaces the values stored below it), with the same values skipped: odd places
// and encodings, places twice, keys that sort around '/' by byte ("a b", "a!", "a"), and lists.
TEST(TreeNode, AReadBuildsFromStoredValuesInAnyOrderWhatWritingThemDeepestFirstMakes) {
  std::mt19937 random(5);
  const std::vector<std::string> keys = {"a", "a b", "a!", "ab", "0", "2", "10", "b.bad"};
  const std::vector<std::string> encodings = {"sx", "i7", "s", "?bad", "i1x"};
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::pair<std::string, std::string>> leaves;
    const size_t count = random() % 12;
    for (size_t i = 0; i < count; ++i) {
      std::string place;
      const size_t depth = random() % 4;
      for (size_t d = 0; d < depth; ++d) place += "/" + keys[random() % keys.size()];
      if (random() % 25 == 0) place += "/";
      leaves.emplace_back(place, encodings[random() % encodings.size()] + std::to_string(i % 2));
    }
    // The reference: the values one by one, deepest place first.
    auto deepestFirst = leaves;
    std::sort(deepestFirst.begin(), deepestFirst.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    // Places twice: which of them is kept is not fixed, so such rounds hold the same value twice.
    std::map<std::string, std::string> byPlace;
    bool clash = false;
    for (const auto& [place, encoded] : leaves) clash |= !byPlace.emplace(place, encoded).second && byPlace[place] != encoded;
    if (clash) continue;
    size_t expectedSkipped = 0;
    const NodePtr expected = buildFromLeaves(deepestFirst, &expectedSkipped, 1);
    for (int order = 0; order < 2; ++order) {
      auto copy = leaves;
      if (order == 0) std::sort(copy.begin(), copy.end());
      std::vector<StoredLeaf> stored;
      for (auto& [place, encoded] : copy) stored.push_back(StoredLeaf{place, &encoded});
      size_t skipped = 0;
      const NodePtr built = buildFromStoredLeaves(stored, &skipped, 1);
      ASSERT_TRUE(sameTree(built, expected)) << describe(built) << " vs " << describe(expected);
      ASSERT_EQ(skipped, expectedSkipped);
      // Children list in key order, and equal trees compare equal (which walks them in step).
      const NodePtr again = buildFromLeaves(deepestFirst, nullptr, 1);
      ASSERT_EQ(describe(built), describe(again));
    }
  }
}

}  // namespace
}  // namespace quorvalle
