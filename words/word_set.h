// WordSet: a hash set over a fixed list of words, answering "is this a word?" and "at which
// position of the list is it?" in one probe sequence. Built once over entries it does not own (the
// word-list object keeps them); never changed afterwards, so any thread may read it.
// Open addressing with linear probing over slot indices: about 4 bytes per slot, at most half full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvalle::words {

class WordSet {
 public:
  // An empty set: contains nothing.
  WordSet() = default;

  // Requires: `entries` outlive the set and do not change (the set keeps a view of them), and
  // fewer than 2^31 entries. An entry listed twice is found at its first position.
  explicit WordSet(std::span<const std::string_view> entries);

  // Exact, case-sensitive comparison.
  bool contains(std::string_view word) const { return find(word).has_value(); }

  // Position in the entries of the first entry equal to `word`; nullopt when none is.
  std::optional<size_t> find(std::string_view word) const;

  // Number of distinct entries.
  size_t size() const { return distinct_; }

 private:
  std::span<const std::string_view> entries_;
  std::vector<uint32_t> slots_;  // 0 = empty, otherwise entry position + 1
  size_t mask_ = 0;
  size_t distinct_ = 0;
};

}  // namespace quorvalle::words
