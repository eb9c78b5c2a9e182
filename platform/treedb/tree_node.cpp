/*
 * Builds, reads, changes, measures and encodes trees of shared nodes. A change goes through
 * withSubtree, which rebuilds the branches along one path, while bulk reads collect leaves in a
 * TreeBuilder and create the nodes at the end. Both finish in makeBranchNode, whose nullptr for no
 * children keeps empty branches out of the tree. encodeLeaf and decodeLeaf are the two directions
 * of the stored leaf form, and forEachLeaf supplies the places that buildFromLeaves takes back.
 */
#include "platform/treedb/tree_node.h"

#include <charconv>
#include <set>

namespace quorvalle {

NodePtr makeTextNode(std::string text) {
  auto node = std::make_shared<TreeNode>();
  node->kind = TreeNode::Kind::kText;
  node->text = std::move(text);
  return node;
}

NodePtr makeIntegerNode(int64_t value) {
  auto node = std::make_shared<TreeNode>();
  node->kind = TreeNode::Kind::kInteger;
  node->integer = value;
  return node;
}

NodePtr makeBranchNode(TreeChildren children) {
  if (children.empty()) return nullptr;
  auto node = std::make_shared<TreeNode>();
  node->kind = TreeNode::Kind::kBranch;
  node->children = std::move(children);
  return node;
}

// The empty path gives `root` itself, which may be nullptr.
NodePtr subtree(const NodePtr& root, std::span<const std::string> path) {
  const TreeNode* at = root.get();
  NodePtr holder = root;
  for (const auto& key : path) {
    if (!at || at->kind != TreeNode::Kind::kBranch) return nullptr;
    auto it = at->children.find(key);
    if (it == at->children.end()) return nullptr;
    holder = it->second;
    at = holder.get();
  }
  return holder;
}

// Recurses to the end of the path and rebuilds on the way back. Removing a/b from {a: {b: 1}, c:
// 2} empties `a`, which comes back as nullptr and is erased in turn, leaving {c: 2}.
NodePtr withSubtree(const NodePtr& root, std::span<const std::string> path, const NodePtr& value) {
  // Keeping the old pointer for equal content is what lets each level above see by a pointer
  // comparison that nothing changed.
  if (path.empty()) return sameTree(root, value) ? root : value;
  const bool isBranch = root && root->kind == TreeNode::Kind::kBranch;
  if (!isBranch && !value) return root;  // removing below a leaf or a missing node: nothing there
  TreeChildren children;
  NodePtr oldChild;
  if (isBranch) {
    children = root->children;
    auto it = children.find(path.front());
    if (it != children.end()) oldChild = it->second;
  }
  NodePtr newChild = withSubtree(oldChild, path.subspan(1), value);
  if (isBranch && newChild == oldChild) return root;
  if (newChild)
    children.set(path.front(), std::move(newChild));
  else
    children.erase(path.front());
  return makeBranchNode(std::move(children));
}

// The pointer test also ends the descent early at subtrees that two versions of a tree share. A
// missing node equals only another missing node.
bool sameTree(const NodePtr& a, const NodePtr& b) {
  if (a == b) return true;
  if (!a || !b || a->kind != b->kind) return false;
  switch (a->kind) {
    case TreeNode::Kind::kText: return a->text == b->text;
    case TreeNode::Kind::kInteger: return a->integer == b->integer;
    case TreeNode::Kind::kBranch: return a->children.equals(b->children, sameTree);
  }
  return false;
}

std::string nodeText(const NodePtr& node) {
  if (!node) return {};
  switch (node->kind) {
    case TreeNode::Kind::kText: return node->text;
    case TreeNode::Kind::kInteger: return std::to_string(node->integer);
    case TreeNode::Kind::kBranch: return {};
  }
  return {};
}

// Key bytes are added by the parent, so the node's own key is not counted. For {ab: {c: "xyz"}}
// the result is 1 leaf, depth 2 and 2 + 1 + 3 = 6 bytes.
TreeMeasure measureTree(const NodePtr& node) {
  TreeMeasure m;
  if (!node) return m;
  switch (node->kind) {
    case TreeNode::Kind::kText:
      m.leaves = 1;
      m.bytes = node->text.size();
      m.tooLongText = node->text.size() > kMaxTextBytes;
      break;
    case TreeNode::Kind::kInteger:
      m.leaves = 1;
      m.bytes = 8;
      break;
    case TreeNode::Kind::kBranch:
      for (const auto& [key, child] : node->children) {
        const TreeMeasure c = measureTree(child);
        m.leaves += c.leaves;
        m.bytes += c.bytes + key.size();
        m.depth = std::max(m.depth, c.depth + 1);
        m.tooLongText = m.tooLongText || c.tooLongText;
      }
      break;
  }
  return m;
}

namespace {

// `place` is one buffer for the whole walk, cut back to its old length after each child. A visitor
// that wants to keep it must copy it.
void visitLeaves(const NodePtr& node, std::string& place,
                 const std::function<void(const std::string&, const TreeNode&)>& visit) {
  if (!node) return;
  if (node->kind != TreeNode::Kind::kBranch) {
    visit(place, *node);
    return;
  }
  for (const auto& [key, child] : node->children) {
    const size_t mark = place.size();
    place += '/';
    place += key;
    visitLeaves(child, place, visit);
    place.resize(mark);
  }
}

}  // namespace

void forEachLeaf(const NodePtr& node,
                 const std::function<void(const std::string& place, const TreeNode& leaf)>& visit) {
  std::string place;
  visitLeaves(node, place, visit);
}

std::string encodeLeaf(const TreeNode& leaf) {
  // Built by appending: GCC 12 warns wrongly about "i" + std::string at -O3.
  std::string out(1, leaf.kind == TreeNode::Kind::kInteger ? 'i' : 's');
  out += leaf.kind == TreeNode::Kind::kInteger ? std::to_string(leaf.integer) : leaf.text;
  return out;
}

// "s" alone is a valid empty text, but "i" alone is refused. from_chars must use up the whole
// body, so "i12x", "i+5" and numbers outside int64 are refused as well.
NodePtr decodeLeaf(std::string_view encoded) {
  if (encoded.empty()) return nullptr;
  const std::string_view body = encoded.substr(1);
  if (encoded[0] == 's') return makeTextNode(std::string(body));
  if (encoded[0] == 'i') {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || end != body.data() + body.size() || body.empty()) return nullptr;
    return makeIntegerNode(value);
  }
  return nullptr;
}

// Keeps a slot from holding a leaf and children together, so the last addition wins. Adding a and
// then a/b drops the leaf at a; adding a/b and then a drops b.
void TreeBuilder::add(std::span<const std::string> path, NodePtr leaf) {
  Slot* at = &root_;
  for (const auto& key : path) {
    at->leaf = nullptr;
    at = &at->children[key];
  }
  at->children.clear();
  at->leaf = std::move(leaf);
}

// A slot with neither leaf nor children gives nullptr and is left out of its parent.
NodePtr TreeBuilder::buildSlot(const Slot& slot) {
  if (slot.leaf) return slot.leaf;
  TreeChildren children;
  for (const auto& [key, child] : slot.children)
    if (NodePtr node = buildSlot(child)) children.set(key, std::move(node));
  return makeBranchNode(std::move(children));
}

NodePtr TreeBuilder::build() const { return buildSlot(root_); }

NodePtr buildFromLeaves(const std::vector<std::pair<std::string, std::string>>& leaves,
                        size_t* skipped, size_t pathKeys) {
  TreeBuilder builder;
  size_t bad = 0;
  // The views point into `leaves`, which outlives the set.
  std::set<std::string_view> seen;
  for (const auto& [place, encoded] : leaves) {
    NodePtr leaf = decodeLeaf(encoded);
    std::optional<TreePath> path;
    // The empty place is the node itself. A lone "/" or a place without a leading slash leaves
    // `path` unset and is counted as bad.
    if (place.empty())
      path.emplace();
    else if (place.size() > 1 && place[0] == '/')
      path = parsePath(std::string_view(place).substr(1));
    // With pathKeys 30 the place "/a/b" just fits the 32 keys and "/a/b/c" does not. The insert
    // into `seen` stands last, so a pair refused for another reason does not claim its place, and
    // a later good pair for it still counts.
    if (!leaf || !path || pathKeys + path->size() > kMaxDepth ||
        (leaf->kind == TreeNode::Kind::kText && leaf->text.size() > kMaxTextBytes) || !seen.insert(place).second) {
      ++bad;
      continue;
    }
    builder.add(*path, std::move(leaf));
  }
  if (skipped) *skipped = bad;
  return builder.build();
}

}  // namespace quorvalle
