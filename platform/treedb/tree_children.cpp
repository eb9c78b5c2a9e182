/*
 * Keeps a sorted map as a treap of immutable entries: keys run from left to right, priorities fall
 * from top to bottom. A change cuts the tree around a key with split, joins the pieces with merge,
 * and then points root_ at the result; entries off the walked path are reused as they are. Because
 * the key set alone fixes the shape, equals and differences can descend two maps together and stop
 * wherever both hold the same entry. Iterators keep raw entry pointers, so they are good only
 * while some map still holds those entries.
 */
#include "platform/treedb/tree_children.h"

#include <stdexcept>

namespace quorvalle {

namespace {

int compareKeys(std::string_view a, std::string_view b) {
  const KeyOrder less;
  if (less(a, b)) return -1;
  if (less(b, a)) return 1;
  return 0;
}

}  // namespace

// Must not be called on end(), whose stack is empty.
TreeChildren::const_iterator::reference TreeChildren::const_iterator::operator*() const { return stack_.back()->item; }

// A null entry pushes nothing, which is why begin() of an empty map equals end().
void TreeChildren::const_iterator::descendLeft(const Entry* entry) {
  for (; entry; entry = entry->left.get()) stack_.push_back(entry);
}

// The next key is the leftmost entry of the right side or, without a right side, the ancestor now
// at the back. With m above c and t, the stack starts as m, c; the first step leaves m, the second
// replaces m with t.
TreeChildren::const_iterator& TreeChildren::const_iterator::operator++() {
  const Entry* at = stack_.back();
  stack_.pop_back();
  descendLeft(at->right.get());
  return *this;
}

// Compares only the current entry's address, so iterators from two maps that share an entry can be
// equal. An empty stack equals only another empty stack.
bool TreeChildren::const_iterator::operator==(const const_iterator& other) const {
  if (stack_.empty() || other.stack_.empty()) return stack_.empty() == other.stack_.empty();
  return stack_.back() == other.stack_.back();
}

size_t TreeChildren::size() const { return root_ ? root_->size : 0; }

TreeChildren::const_iterator TreeChildren::begin() const {
  const_iterator it;
  it.descendLeft(root_.get());
  return it;
}

TreeChildren::const_iterator TreeChildren::find(std::string_view key) const {
  const_iterator it;
  for (const Entry* at = root_.get(); at;) {
    const int c = compareKeys(key, at->item.first);
    if (c == 0) {
      // The iterator holds the ancestors it still has to visit: those where the walk went left.
      it.stack_.push_back(at);
      return it;
    }
    if (c < 0) {
      it.stack_.push_back(at);
      at = at->left.get();
    } else {
      at = at->right.get();
    }
  }
  // Not `it`: after a miss its stack may still hold larger ancestors, and it would pass for a
  // found entry.
  return end();
}

// The reference points into the entry, so it may dangle once the map changes and no other copy
// holds that entry.
const NodePtr& TreeChildren::at(std::string_view key) const {
  auto it = find(key);
  if (it == end()) throw std::out_of_range("no child " + std::string(key));
  return it->second;
}

uint64_t TreeChildren::priorityOf(std::string_view key) {
  // A fixed mix of the bytes (FNV-1a, then a final scramble), so equal key sets share one shape.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

// Distinct keys never tie here, so each set of entries has exactly one possible root and therefore
// one shape.
bool TreeChildren::before(const Entry& a, const Entry& b) {
  if (a.priority != b.priority) return a.priority > b.priority;
  return compareKeys(a.item.first, b.item.first) < 0;
}

TreeChildren::EntryPtr TreeChildren::make(const Entry& from, EntryPtr left, EntryPtr right) {
  // Counted before the sides are moved from in the next statement.
  const size_t size = 1 + (left ? left->size : 0) + (right ? right->size : 0);
  return std::make_shared<const Entry>(Entry{from.item, from.priority, size, std::move(left), std::move(right)});
}

// Every key in `a` must sort before every key in `b`. The higher root keeps its outer side, and
// the other tree is merged into its inner side, so swapping the arguments would break the key
// order.
TreeChildren::EntryPtr TreeChildren::merge(const EntryPtr& a, const EntryPtr& b) {
  if (!a) return b;
  if (!b) return a;
  if (before(*a, *b)) return make(*a, a->left, merge(a->right, b));
  return make(*b, merge(a, b->left), b->right);
}

// `equal` is the found entry with its old sides still attached, so callers may use only its item.
// With d above b and f, splitting at e gives less = d over b, no equal, and greater = f.
TreeChildren::Split TreeChildren::split(const EntryPtr& at, std::string_view key) {
  if (!at) return {};
  const int c = compareKeys(key, at->item.first);
  if (c == 0) return {at->left, at, at->right};
  if (c < 0) {
    Split s = split(at->left, key);
    s.greater = make(*at, std::move(s.greater), at->right);
    return s;
  }
  Split s = split(at->right, key);
  s.less = make(*at, at->left, std::move(s.less));
  return s;
}

void TreeChildren::set(std::string_view key, NodePtr child) {
  Split s = split(root_, key);
  // Storing the same pointer again keeps root_ itself, so a later comparison with an older copy
  // ends at the root.
  if (s.equal && s.equal->item.second == child) return;
  auto entry = std::make_shared<const Entry>(Entry{value_type(std::string(key), std::move(child)), priorityOf(key), 1, nullptr, nullptr});
  // s.equal is left out, so the same two merges serve both adding a key and replacing its child.
  root_ = merge(merge(s.less, entry), s.greater);
}

TreeChildren TreeChildren::fromSorted(std::vector<std::pair<std::string, NodePtr>> items) {
  // The treap's shape is the one tree in key order where every entry sits above those of lower
  // priority (ties: the smaller key above). Walking the keys in order, an entry takes below it, as
  // its left side, the entries on the right edge it outranks, and becomes the right side of the
  // first it does not.
  constexpr size_t kNone = ~size_t(0);
  const size_t n = items.size();
  std::vector<uint64_t> priority(n);
  std::vector<size_t> left(n, kNone), right(n, kNone), edge;
  for (size_t i = 0; i < n; ++i) {
    priority[i] = priorityOf(items[i].first);
    size_t below = kNone;
    // Strictly greater, so on a tie the earlier, smaller key stays above, as before() orders them.
    // Priorities 5, 9, 7 make entry 1 the root, with 0 on its left and 2 on its right.
    while (!edge.empty() && priority[i] > priority[edge.back()]) {
      below = edge.back();
      edge.pop_back();
    }
    left[i] = below;
    // Overwrites the link to any entry just popped, which now hangs below `i`.
    if (!edge.empty()) right[edge.back()] = i;
    edge.push_back(i);
  }
  // Entries are immutable, so each is made after both its sides.
  const auto build = [&](const auto& self, size_t i) -> EntryPtr {
    if (i == kNone) return nullptr;
    EntryPtr l = self(self, left[i]);
    EntryPtr r = self(self, right[i]);
    const size_t size = 1 + (l ? l->size : 0) + (r ? r->size : 0);
    return std::make_shared<const Entry>(Entry{value_type(std::move(items[i].first), std::move(items[i].second)),
                                               priority[i], size, std::move(l), std::move(r)});
  };
  TreeChildren out;
  // The bottom of the edge was outranked by no later entry, so it is the root.
  if (!edge.empty()) out.root_ = build(build, edge.front());
  return out;
}

void TreeChildren::erase(std::string_view key) {
  Split s = split(root_, key);
  if (s.equal) root_ = merge(s.less, s.greater);
}

bool TreeChildren::equals(const TreeChildren& other,
                          const std::function<bool(const NodePtr&, const NodePtr&)>& sameChild) const {
  if (size() != other.size()) return false;
  // Equal key sets have equal shapes: walk both at once.
  std::function<bool(const Entry*, const Entry*)> walk = [&](const Entry* a, const Entry* b) {
    // Also ends the walk where both sides are null. Shared entries are taken as equal without
    // asking sameChild.
    if (a == b) return true;
    if (!a || !b || a->item.first != b->item.first) return false;
    return sameChild(a->item.second, b->item.second) && walk(a->left.get(), b->left.get()) &&
           walk(a->right.get(), b->right.get());
  };
  return walk(root_.get(), other.root_.get());
}

// Reports a whole subtree that only one map has; `asBefore` picks which of the two pointers is
// filled.
void TreeChildren::each(const EntryPtr& at, bool asBefore,
                        const std::function<void(const std::string&, const NodePtr*, const NodePtr*)>& visit) {
  if (!at) return;
  each(at->left, asBefore, visit);
  if (asBefore) visit(at->item.first, &at->item.second, nullptr);
  else visit(at->item.first, nullptr, &at->item.second);
  each(at->right, asBefore, visit);
}

void TreeChildren::differences(const EntryPtr& a, const EntryPtr& b,
                               const std::function<void(const std::string&, const NodePtr*, const NodePtr*)>& visit) {
  if (a == b) return;
  if (!a) return each(b, false, visit);
  if (!b) return each(a, true, visit);
  if (a->item.first == b->item.first) {
    differences(a->left, b->left, visit);
    if (a->item.second != b->item.second) visit(a->item.first, &a->item.second, &b->item.second);
    differences(a->right, b->right, visit);
    return;
  }
  // The root that sits higher is missing from the other map (it would sit above the other's root).
  if (before(*a, *b)) {
    // Cutting `b` at a's key gives halves that cover the same key ranges as a's sides. Entries
    // copied by the cut live only as long as `s`, so `visit` must not keep the pointers it gets.
    Split s = split(b, a->item.first);
    differences(a->left, s.less, visit);
    if (s.equal) {
      if (a->item.second != s.equal->item.second) visit(a->item.first, &a->item.second, &s.equal->item.second);
    } else {
      visit(a->item.first, &a->item.second, nullptr);
    }
    differences(a->right, s.greater, visit);
  } else {
    Split s = split(a, b->item.first);
    differences(s.less, b->left, visit);
    if (s.equal) {
      if (s.equal->item.second != b->item.second) visit(b->item.first, &s.equal->item.second, &b->item.second);
    } else {
      visit(b->item.first, nullptr, &b->item.second);
    }
    differences(s.greater, b->right, visit);
  }
}

// The walk holds both roots by reference, so `visit` must not change either map.
void TreeChildren::forEachDifference(const TreeChildren& before, const TreeChildren& after,
                                     const std::function<void(const std::string&, const NodePtr*, const NodePtr*)>& visit) {
  differences(before.root_, after.root_, visit);
}

}  // namespace quorvalle
