#include "platform/treedb/tree_node.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/treedb/tree_snapshot.h"

namespace quorvalle {
namespace {

NodePtr text(std::string t) { return makeTextNode(std::move(t)); }

std::string describe(const NodePtr& node) {
  if (!node) return "-";
  if (node->kind != TreeNode::Kind::kBranch) return encodeLeaf(*node);
  std::string out = "{";
  for (const auto& [k, c] : node->children) out += k + ":" + describe(c) + ",";
  return out + "}";
}

TEST(TreeNode, AWriteBelowALeafReplacesItAndARemovalPrunesEmptyBranches) {
  NodePtr root = withSubtree(nullptr, TreePath{"m", "gamePicked"}, text("letters"));
  root = withSubtree(root, TreePath{"m", "gamePicked", "game"}, text("none"));
  EXPECT_EQ(describe(root), "{m:{gamePicked:{game:snone,},},}");
  root = withSubtree(root, TreePath{"m", "gamePicked", "game"}, nullptr);
  EXPECT_EQ(root, nullptr) << "branches left without children disappear";
}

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
  root = withSubtree(root, TreePath{"t"}, text(""));
  std::vector<std::pair<std::string, std::string>> leaves;
  forEachLeaf(root, [&](const std::string& place, const TreeNode& leaf) { leaves.emplace_back(place, encodeLeaf(leaf)); });
  EXPECT_EQ(leaves, (std::vector<std::pair<std::string, std::string>>{{"/n/0", "i-42"}, {"/n/1", "sa b\nc"}, {"/t", "s"}}));
  size_t skipped = 0;
  EXPECT_TRUE(sameTree(buildFromLeaves(leaves, &skipped), root));
  EXPECT_EQ(skipped, 0u);
}

TEST(TreeNode, OddLeavesAreSkippedWhenBuilding) {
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
