/*
 * Child lookups that never fail: hasChildren() is asked first, because node_ may be null or a
 * leaf.
 */
#include "platform/treedb/tree_snapshot.h"

namespace quorvalle {

bool TreeSnapshot::hasChild(std::string_view key) const {
  return hasChildren() && node_->children.find(key) != node_->children.end();
}

TreeSnapshot TreeSnapshot::child(std::string_view key) const {
  if (hasChildren()) {
    auto it = node_->children.find(key);
    if (it != node_->children.end()) return TreeSnapshot(it->first, it->second);
  }
  // The result has no node but keeps the requested key, so calls can be chained through missing
  // levels.
  return TreeSnapshot(std::string(key), nullptr);
}

std::vector<TreeSnapshot> TreeSnapshot::children() const {
  std::vector<TreeSnapshot> out;
  if (!hasChildren()) return out;
  out.reserve(node_->children.size());
  for (const auto& [key, child] : node_->children) out.emplace_back(key, child);
  return out;
}

}  // namespace quorvalle
