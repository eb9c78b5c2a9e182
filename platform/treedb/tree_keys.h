// Tree keys: which keys the tree database accepts, the order children are listed in, the size
// limits of a write, and the generated keys of push. Plain functions and one small class; the
// client checks every key and value here before anything is written.
// Thread-safe: everything is pure except PushKeyGenerator, which locks its own state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace quorvalle {

// Limits of what one write may carry. The Redis functions check the same numbers.
inline constexpr size_t kMaxKeyBytes = 768;            // one key, in UTF-8 bytes
inline constexpr size_t kMaxDepth = 32;                // keys from the root to the deepest value
inline constexpr size_t kMaxTextBytes = 16 * 1024;     // one text value
inline constexpr size_t kMaxLeavesPerWrite = 1000;     // texts and integers in one write
inline constexpr size_t kMaxWriteBytes = 256 * 1024;   // keys and values of one write together
// What one top-level node may hold in all (the Redis functions refuse a write that would pass
// these; docs/redis.md says how they were chosen). Reads refuse a node holding more.
inline constexpr size_t kMaxNodeLeaves = 100'000;
inline constexpr size_t kMaxNodeBytes = 16u << 20;

// A key names one child. Refused: empty keys, keys longer than kMaxKeyBytes, and keys holding
// . $ # [ ] / or a control character (0x00-0x1F, 0x7F). Other bytes, blanks and UTF-8 included,
// are allowed: player keys are display names with a blank and a region code.
bool isValidKey(std::string_view key);

// Why a key is refused, for the log line ("holds '/'"); empty when the key is valid.
std::string keyProblem(std::string_view key);

// Integer-like keys are "0" or a decimal without a leading zero of at most 18 digits.
bool isIntegerLikeKey(std::string_view key);

// The order children are listed in: integer-like keys first, in numeric order; then every other
// key by byte (that is, by Unicode code point for UTF-8). Push keys start with '-' and hold the
// time first, so they list in creation order. Transparent, so maps can be searched by string_view.
struct KeyOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// A path from the root: its keys in order. The empty path is the root itself.
using TreePath = std::vector<std::string>;

// "a/b/c" for {"a","b","c"}; "" for the root.
std::string joinPath(const TreePath& path);

// Splits "a/b/c" into its keys. Empty text is the root. Empty when any key is refused (then
// `problem`, when given, says which key and why).
std::optional<TreePath> parsePath(std::string_view text, std::string* problem = nullptr);

// True when `inner` equals `outer` or lies below it.
bool isAtOrBelow(const TreePath& inner, const TreePath& outer);

// Generates push keys: 20 characters, '-' then the creation time in milliseconds (8 characters)
// then 11 characters that make keys of one generator strictly increasing and keys of different
// devices unlikely to collide. All characters sort by byte in the order of their value, so a later
// key of the same generator always sorts after an earlier one, even within one millisecond or
// when the clock steps back. Keys of different devices made in the same millisecond are ordered
// arbitrarily.
class PushKeyGenerator {
 public:
  explicit PushKeyGenerator(const Clock& clock);
  PushKeyGenerator(const PushKeyGenerator&) = delete;
  PushKeyGenerator& operator=(const PushKeyGenerator&) = delete;

  std::string next();

 private:
  const Clock& clock_;
  std::mutex mutex_;
  std::mt19937_64 random_;
  int64_t lastMillis_ = -1;
  std::string lastTail_;  // the 11 characters after the time of the last key
};

}  // namespace quorvalle
