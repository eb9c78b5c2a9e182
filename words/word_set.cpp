/*
 * Fills a slot table once in the constructor, then answers lookups from it. Both loops must start
 * at the same masked hash and step alike, or stored words would not be found.
 */
#include "words/word_set.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <functional>

namespace quorvalle::words {

WordSet::WordSet(std::span<const std::string_view> entries) : entries_(entries) {
  assert(entries.size() < (size_t{1} << 31) && "word list too long for a WordSet");
  // At most half full keeps probe runs short; never fewer than 16 slots.
  const size_t capacity = std::bit_ceil(std::max<size_t>(16, entries.size() * 2));
  // 5000 entries ask for 10000 slots, rounded up to 16384. A power of two lets the mask wrap
  // positions, and the slots left at 0 end every probe.
  slots_.assign(capacity, 0);
  mask_ = capacity - 1;
  const std::hash<std::string_view> hash;
  for (size_t i = 0; i < entries.size(); ++i) {
    size_t slot = hash(entries[i]) & mask_;
    while (true) {
      const uint32_t held = slots_[slot];
      if (held == 0) {
        slots_[slot] = static_cast<uint32_t>(i + 1);
        ++distinct_;
        break;
      }
      if (entries_[held - 1] == entries[i]) break;  // a repeat: the first position stays
      slot = (slot + 1) & mask_;
    }
  }
}

std::optional<size_t> WordSet::find(std::string_view word) const {
  // A default-built set has no slot to index.
  if (slots_.empty()) return std::nullopt;
  size_t slot = std::hash<std::string_view>()(word) & mask_;
  while (true) {
    const uint32_t held = slots_[slot];
    if (held == 0) return std::nullopt;
    if (entries_[held - 1] == word) return held - 1;
    slot = (slot + 1) & mask_;
  }
}

}  // namespace quorvalle::words
