// TreeSnapshot: what a one-shot read and every listener hand to the game — one node as it was at
// one moment. Cheap to copy (it shares the immutable nodes) and safe to keep for as long as
// wanted. Readers get texts and check them: no accessor fails or throws, whatever was stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/treedb/tree_node.h"

namespace quorvalle {

class TreeSnapshot {
 public:
  TreeSnapshot() = default;
  TreeSnapshot(std::string key, NodePtr node) : key_(std::move(key)), node_(std::move(node)) {}

  // The node's own key ("" for the root).
  const std::string& key() const { return key_; }
  bool exists() const { return node_ != nullptr; }

  // The value as text: a text as stored, an integer in decimal ("10"); a node that has children,
  // and a node that does not exist, read as the empty text. Use hasChildren() to tell them apart.
  std::string text() const { return nodeText(node_); }
  bool hasChildren() const { return node_ && node_->kind == TreeNode::Kind::kBranch; }

  // Children in key order (tree_keys.h). A text, an integer or a missing node has none.
  size_t childCount() const { return hasChildren() ? node_->children.size() : 0; }
  bool hasChild(std::string_view key) const;
  // The named child; a snapshot that does not exist (with that key) when there is none.
  TreeSnapshot child(std::string_view key) const;
  std::vector<TreeSnapshot> children() const;

  // The node itself, for the backends and for tests that compare whole trees.
  const NodePtr& node() const { return node_; }

 private:
  std::string key_;
  NodePtr node_;
};

}  // namespace quorvalle
