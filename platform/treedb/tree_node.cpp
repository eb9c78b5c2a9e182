/*
 * Builds, edits, compares and measures trees of texts, integers and branches, and turns them into
 * encoded leaves and back. Edits recurse to the changed place and rebuild the branches on the way
 * out, with pointer equality as the sign that nothing changed. Reading back goes two ways:
 * buildFromLeaves decodes copies and adds them to a TreeBuilder in the order given, while
 * buildFromStoredLeaves sorts the leaves, consumes their texts and closes branches as it walks.
 * Both end in makeBranchNode, whose nullptr for no children keeps empty branches out of the tree.
 */
#include "platform/treedb/tree_node.h"

#include <algorithm>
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

// Recurses one key per level: the child is fetched, rewritten by the same function, then put into
// a copy of this level's children. For {a:{b:1}}, removing a/b empties a, so makeBranchNode gives
// nullptr, the caller erases a, and the root becomes nullptr too.
NodePtr withSubtree(const NodePtr& root, std::span<const std::string> path, const NodePtr& value) {
  // Handing back the old pointer for equal content lets each level above see "no change" by
  // comparing pointers.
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
  // Also covers removing a key this branch does not have, where both pointers are null. A leaf or
  // missing node must not return here, since it still has to become a branch.
  if (isBranch && newChild == oldChild) return root;
  if (newChild)
    children.set(path.front(), std::move(newChild));
  else
    children.erase(path.front());
  return makeBranchNode(std::move(children));
}

namespace {

// Walks the untouched `node` while the removals gather in `out`, so the iteration never sees its
// own edits. `path` is one shared buffer: each push is undone after the call, and it names the
// current place in all three trees.
void dropLeavesAlike(NodePtr& out, const NodePtr& node, const NodePtr& other, TreePath& path) {
  if (node->kind != TreeNode::Kind::kBranch) {
    if (sameTree(node, subtree(other, path))) out = withSubtree(out, path, nullptr);
    return;
  }
  for (const auto& [key, child] : node->children) {
    path.push_back(key);
    dropLeavesAlike(out, child, other, path);
    path.pop_back();
  }
}

}  // namespace

NodePtr withoutLeavesAlike(const NodePtr& node, const NodePtr& other) {
  if (!node || !other) return node;
  NodePtr out = node;
  TreePath path;
  dropLeavesAlike(out, node, other, path);
  return out;
}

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

// Keys are counted by the branch holding them, so the measured node's own key is not included. For
// {ab:"xyz", c:{d:5}}: 2 leaves, depth 2, and 2+3 + 1+1+8 = 15 bytes.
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

// `place` is one buffer reused for the whole walk and cut back to `mark` after each child. A
// visitor that wants to keep the place must copy it.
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

// "s" alone is the empty text, but "i" alone is refused. The number must fill the rest of the text
// and fit 64 bits, so "i12x" and "i+5" give nullptr.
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

// Clearing leaves on the way down and children at the end keeps each slot either a leaf or a
// branch, so the latest addition wins. An empty path sets the root slot.
void TreeBuilder::add(std::span<const std::string> path, NodePtr leaf) {
  Slot* at = &root_;
  for (const auto& key : path) {
    at->leaf = nullptr;
    at = &at->children[key];
  }
  at->children.clear();
  at->leaf = std::move(leaf);
}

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
  // Holds views into `leaves`, which must stay unchanged during the loop.
  std::set<std::string_view> seen;
  for (const auto& [place, encoded] : leaves) {
    NodePtr leaf = decodeLeaf(encoded);
    std::optional<TreePath> path;
    // An empty place is the node itself. A lone "/" is turned away here because parsePath would
    // read the remaining empty text as the root.
    if (place.empty())
      path.emplace();
    else if (place.size() > 1 && place[0] == '/')
      path = parsePath(std::string_view(place).substr(1));
    // The insert into `seen` comes last, so a refused pair does not claim its place and a later
    // good one there still counts. With pathKeys 2, a place of 31 keys makes 33 and is skipped.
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

namespace quorvalle {

namespace {

// Places in the order of a walk of the tree: a node, then everything below it, then its next
// sibling; siblings by byte. That is byte order with '/' below every other byte.
bool walksBefore(std::string_view a, std::string_view b) {
  // Plain byte order would put "/a b" between "/a" and "/a/b", as a blank sorts below '/'. Here
  // the order is "/a", "/a/b", "/a b", so everything below a node stays together.
  const auto [at, bt] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (at == a.end()) return bt != b.end();
  if (bt == b.end()) return false;
  if (*at == '/') return true;
  if (*bt == '/') return false;
  // Compared unsigned so UTF-8 bytes from 0x80 up sort after ASCII even where char is signed.
  return static_cast<unsigned char>(*at) < static_cast<unsigned char>(*bt);
}

// A stored leaf's node, taking its text over; nullptr when it is no leaf a write could store.
NodePtr takeLeaf(std::string& encoded) {
  if (encoded.empty() || encoded[0] != 's') return decodeLeaf(encoded);
  // The size leaves out the leading 's'. Checked before the erase, so a refused text is left as it
  // was.
  if (encoded.size() - 1 > kMaxTextBytes) return nullptr;
  encoded.erase(0, 1);
  return makeTextNode(std::move(encoded));
}

using Children = std::vector<std::pair<std::string, NodePtr>>;

// Children gathered in byte order, put in KeyOrder: integer-like keys first, by value.
NodePtr branchOf(Children& children) {
  // Example: "!x", "10", "2" arrive in byte order. The partition gives "10", "2", "!x", and
  // sorting the numbers by length gives "2", "10", "!x". Both steps must be stable, as they rely
  // on the byte order within each group.
  const auto byKey = [](const auto& a, const auto& b) { return KeyOrder()(a.first, b.first); };
  if (!std::is_sorted(children.begin(), children.end(), byKey)) {
    const auto numbers = std::stable_partition(children.begin(), children.end(),
                                               [](const auto& c) { return isIntegerLikeKey(c.first); });
    // Integer-like keys of one length are in numeric order already.
    std::stable_sort(children.begin(), numbers,
                     [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
  }
  return makeBranchNode(TreeChildren::fromSorted(std::move(children)));
}

}  // namespace

// Reorders `leaves` and uses up the texts it accepts. For "/a/b", "/a/c", "/d": the first opens a
// and adds b, the second finds a still open and adds c, the third closes a into the root's
// children and adds d.
NodePtr buildFromStoredLeaves(std::vector<StoredLeaf>& leaves, size_t* skipped, size_t pathKeys) {
  const auto byPlace = [](const StoredLeaf& a, const StoredLeaf& b) { return walksBefore(a.place, b.place); };
  if (!std::is_sorted(leaves.begin(), leaves.end(), byPlace)) std::sort(leaves.begin(), leaves.end(), byPlace);
  // The branches open on the way down to the last leaf: their keys and the children gathered so far
  // (the node itself first, without a key).
  struct Open {
    // Views the place's characters, which must outlive the build.
    std::string_view key;
    Children children;
  };
  std::vector<Open> open(1);
  NodePtr ownLeaf;  // the node itself is a text or an integer
  size_t bad = 0;
  // Sorting puts equal places side by side, so remembering the last accepted one finds duplicates.
  // Optional, because the empty place is a real place.
  std::optional<std::string_view> lastPlace;
  std::vector<std::string_view> keys;
  // Folds finished branches into their parents, deepest first, until `depth` entries remain. Depth
  // is at least 1, so the node's own entry always stays.
  const auto close = [&](size_t depth) {
    while (open.size() > depth) {
      Open done = std::move(open.back());
      open.pop_back();
      if (NodePtr branch = branchOf(done.children)) open.back().children.emplace_back(std::string(done.key), std::move(branch));
    }
  };
  for (StoredLeaf& stored : leaves) {
    keys.clear();
    bool valid = stored.place.empty() || (stored.place.size() > 1 && stored.place[0] == '/');
    // The `<=` gives "/a/" one more round with an empty key, which isValidKey refuses; "/a" stops
    // after its only key.
    for (size_t from = 1; valid && from <= stored.place.size();) {
      const size_t slash = std::min(stored.place.find('/', from), stored.place.size());
      const std::string_view key = stored.place.substr(from, slash - from);
      valid = isValidKey(key);
      keys.push_back(key);
      from = slash + 1;
    }
    // takeLeaf runs only after the other checks pass, because it empties the stored text.
    NodePtr leaf = valid && pathKeys + keys.size() <= kMaxDepth && stored.place != lastPlace
                       ? takeLeaf(*stored.encoded)
                       : nullptr;
    if (!leaf) {
      ++bad;
      continue;
    }
    lastPlace = stored.place;
    // The empty place sorts first, so an own leaf is known before anything below it. Leaves left
    // out here are not counted as skipped.
    if (ownLeaf) continue;  // below a text or integer: the text is the node
    if (keys.empty()) {
      ownLeaf = std::move(leaf);
      continue;
    }
    // How far the way down to this leaf is open already.
    size_t depth = 1;
    while (depth < open.size() && depth < keys.size() && open[depth].key == keys[depth - 1]) ++depth;
    // Sorted order means no later leaf belongs to the branches closed here.
    close(depth);
    const Children& siblings = open.back().children;
    // With a text at "/a", the leaf "/a/b" finds a as the last sibling and is left out. Checking
    // the last one is enough, since "/a" sorts directly before everything below it.
    if (!siblings.empty() && siblings.back().first == keys[depth - 1]) continue;  // below a text or integer
    // Opens a branch for each remaining key but the last, which names the leaf itself.
    for (; depth < keys.size(); ++depth) open.push_back(Open{keys[depth - 1], {}});
    open.back().children.emplace_back(std::string(keys.back()), std::move(leaf));
  }
  if (skipped) *skipped = bad;
  if (ownLeaf) return ownLeaf;
  close(1);
  return branchOf(open.front().children);
}

}  // namespace quorvalle
