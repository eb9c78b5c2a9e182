// TreeChildren: the children of a branch node, by key in KeyOrder. A persistent map: copies share
// everything, and a change (set, erase) builds O(log n) new entries and shares the rest with the
// map it was made from, so a write deep in the tree costs by its depth, not by how many siblings
// each node on the way has. Equal key sets always have the same shape (a treap whose priorities
// are the keys' hashes), which lets equality and differences skip the shared parts.
// A value type; its entries are immutable, so copies may be read from any thread. Changing one
// map object is not thread-safe (nodes change only while they are being built).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/treedb/tree_keys.h"

namespace quorvalle {

struct TreeNode;
using NodePtr = std::shared_ptr<const TreeNode>;

class TreeChildren {
  struct Entry;
  using EntryPtr = std::shared_ptr<const Entry>;

 public:
  using value_type = std::pair<const std::string, NodePtr>;

  // Walks the entries in key order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TreeChildren::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const;
    pointer operator->() const { return &**this; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const;

   private:
    friend class TreeChildren;
    void descendLeft(const Entry* entry);
    std::vector<const Entry*> stack_;  // the entry at the back, then the ancestors still to visit
  };
  using iterator = const_iterator;

  TreeChildren() = default;

  size_t size() const;
  bool empty() const { return root_ == nullptr; }
  const_iterator begin() const;
  const_iterator end() const { return {}; }
  const_iterator find(std::string_view key) const;
  // The child under `key`; throws std::out_of_range when there is none.
  const NodePtr& at(std::string_view key) const;

  // A map of `items`, which are in KeyOrder with no key twice: built in one pass with one entry
  // per child, in the same shape as setting the keys one by one (a read of a large node).
  static TreeChildren fromSorted(std::vector<std::pair<std::string, NodePtr>> items);

  // Adds `key` or replaces its child.
  void set(std::string_view key, NodePtr child);
  void erase(std::string_view key);

  // Same keys with the same children (by sameChild, which compares the children's content).
  bool equals(const TreeChildren& other, const std::function<bool(const NodePtr&, const NodePtr&)>& sameChild) const;

  // Calls `visit` in key order for each key whose child is not the same pointer in `before` and
  // `after`, with nullptr for the side that lacks the key. Shared parts are skipped, so two maps
  // one write apart cost O(log n) to compare.
  static void forEachDifference(const TreeChildren& before, const TreeChildren& after,
                                const std::function<void(const std::string& key, const NodePtr* before,
                                                         const NodePtr* after)>& visit);

 private:
  struct Entry {
    value_type item;
    uint64_t priority;
    size_t size;
    EntryPtr left, right;
  };
  struct Split {
    EntryPtr less, equal, greater;
  };

  static uint64_t priorityOf(std::string_view key);
  static bool before(const Entry& a, const Entry& b);  // a sits above b
  static EntryPtr make(const Entry& from, EntryPtr left, EntryPtr right);
  static EntryPtr merge(const EntryPtr& a, const EntryPtr& b);
  static Split split(const EntryPtr& at, std::string_view key);
  static void differences(const EntryPtr& a, const EntryPtr& b,
                          const std::function<void(const std::string&, const NodePtr*, const NodePtr*)>& visit);
  static void each(const EntryPtr& at, bool asBefore,
                   const std::function<void(const std::string&, const NodePtr*, const NodePtr*)>& visit);

  EntryPtr root_;
};

}  // namespace quorvalle
