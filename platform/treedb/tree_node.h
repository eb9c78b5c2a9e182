// Tree nodes: the immutable values both backends keep, share between threads and hand to readers.
// A node is a text, an integer, or a branch with at least one child; a missing node is nullptr.
// Nodes are never changed after they are built, so any thread may read a NodePtr it holds; a
// change builds new nodes along the changed path and shares the rest (withSubtree), also within
// each node's children (TreeChildren), so a change costs by its depth.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/treedb/tree_children.h"
#include "platform/treedb/tree_keys.h"

namespace quorvalle {


struct TreeNode {
  enum class Kind { kText, kInteger, kBranch };
  Kind kind = Kind::kText;
  std::string text;        // kText
  int64_t integer = 0;     // kInteger
  TreeChildren children;   // kBranch: never empty, no child is nullptr
};

NodePtr makeTextNode(std::string text);
NodePtr makeIntegerNode(int64_t value);
// nullptr when `children` is empty (a branch without children does not exist).
NodePtr makeBranchNode(TreeChildren children);

// The node at `path` below `root`; nullptr when missing (also below a text or an integer).
NodePtr subtree(const NodePtr& root, std::span<const std::string> path);

// `root` with the node at `path` replaced by `value`, the way a write changes the tree:
// - value nullptr removes the node; branches left without children disappear with it;
// - otherwise a text or integer on the way down becomes a branch holding the new child.
// Returns `root` itself (the same pointer) when nothing changes.
NodePtr withSubtree(const NodePtr& root, std::span<const std::string> path, const NodePtr& value);

// Equal content (kind, value, children); equal pointers compare equal at once.
bool sameTree(const NodePtr& a, const NodePtr& b);

// `node` without each of its leaves that `other` holds alike at the same place (branches left
// without children go with them): what `node` holds that `other` does not.
NodePtr withoutLeavesAlike(const NodePtr& node, const NodePtr& other);

// How a node reads as text: a text as itself, an integer in decimal, a branch or a missing
// node as the empty text.
std::string nodeText(const NodePtr& node);

// Measures for the write limits.
struct TreeMeasure {
  size_t leaves = 0;
  size_t depth = 0;   // 0 for a text or integer, 1 + the deepest child for a branch
  size_t bytes = 0;   // keys plus texts (integers count 8)
  bool tooLongText = false;
};
TreeMeasure measureTree(const NodePtr& node);

// The leaves of a node with their place below it: "" for the node itself when it is a text or
// an integer, otherwise "/a/b" (each key preceded by '/'). Visited in key order.
void forEachLeaf(const NodePtr& node,
                 const std::function<void(const std::string& place, const TreeNode& leaf)>& visit);

// Leaves as they travel to and from the Redis functions: "s" + text or "i" + decimal.
std::string encodeLeaf(const TreeNode& leaf);
// nullptr when `encoded` is not a leaf encoding (readers skip such leaves).
NodePtr decodeLeaf(std::string_view encoded);

// Builds one tree from many leaves without copying along the way (a read of a large node, the
// load of the embedded store's file). A leaf added below another leaf replaces it, a leaf added
// over a branch replaces the branch: the same outcome as applying the additions with withSubtree.
class TreeBuilder {
 public:
  void add(std::span<const std::string> path, NodePtr leaf);
  NodePtr build() const;

 private:
  struct Slot {
    NodePtr leaf;
    std::map<std::string, Slot, KeyOrder> children;
  };
  static NodePtr buildSlot(const Slot& slot);
  Slot root_;
};

// Builds a node from (place, encoded leaf) pairs as forEachLeaf gives them, for a node `pathKeys`
// keys below the root. Pairs a valid write could not have stored are skipped and counted in
// `skipped`, so odd stored data never stops a read: a bad place or encoding, a text longer than
// kMaxTextBytes, a place deeper than kMaxDepth keys from the root, and the same place twice
// (all but the first).
NodePtr buildFromLeaves(const std::vector<std::pair<std::string, std::string>>& leaves,
                        size_t* skipped = nullptr, size_t pathKeys = 0);

// One stored value as a read returns it: its place below the node read and its encoded leaf, which
// the read's tree takes over (the text is moved, not copied).
struct StoredLeaf {
  std::string_view place;
  std::string* encoded;
};
// Builds the node a read returns from its stored values, in any order, in one pass. Skips and
// counts what buildFromLeaves does. Where odd stored data holds a text with values below it, the
// text is the node there and the values below it are left out, as the tree functions read it.
NodePtr buildFromStoredLeaves(std::vector<StoredLeaf>& leaves, size_t* skipped = nullptr, size_t pathKeys = 0);

}  // namespace quorvalle
