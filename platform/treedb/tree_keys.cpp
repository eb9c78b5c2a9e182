/*
 * Checks and orders the keys of the tree, converts paths between text and key lists, and generates
 * push keys. isValidKey and parsePath both rest on keyProblem, so a key is judged by the same
 * rules alone or inside a path. KeyOrder needs isIntegerLikeKey to rule out leading zeros, because
 * it compares numbers by length first. PushKeyGenerator keeps the time and tail of its last key
 * under a mutex and derives the next key from them.
 */
#include "platform/treedb/tree_keys.h"

#include <algorithm>

namespace quorvalle {

namespace {

// Sorted by byte, so a key's text order is its numeric order digit by digit.
constexpr std::string_view kPushAlphabet =
    "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
// Eight base-64 digits hold 48 bits of milliseconds; with the leading '-' and the tail a key has 1
// + 8 + 11 = 20 characters.
constexpr size_t kPushTimeChars = 8;
constexpr size_t kPushTailChars = 11;

// Takes an unsigned char because UTF-8 bytes from 0x80 up would be negative in a signed char and
// count as control characters.
bool isRefusedChar(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' ||
         c == '/';
}

}  // namespace

bool isValidKey(std::string_view key) { return keyProblem(key).empty(); }

std::string keyProblem(std::string_view key) {
  if (key.empty()) return "is empty";
  if (key.size() > kMaxKeyBytes) return "is longer than " + std::to_string(kMaxKeyBytes) + " bytes";
  for (unsigned char c : key) {
    if (!isRefusedChar(c)) continue;
    if (c < 0x20 || c == 0x7F) return "holds a control character";
    return std::string("holds '") + char(c) + "'";
  }
  return {};
}

bool isIntegerLikeKey(std::string_view key) {
  if (key.empty() || key.size() > 18) return false;
  if (key.size() > 1 && key[0] == '0') return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool KeyOrder::operator()(std::string_view a, std::string_view b) const {
  const bool ai = isIntegerLikeKey(a);
  const bool bi = isIntegerLikeKey(b);
  if (ai != bi) return ai;
  // Without leading zeros the shorter number is the smaller one, so "9" comes before "10". At
  // equal length the byte comparison below gives numeric order.
  if (ai && a.size() != b.size()) return a.size() < b.size();
  return a < b;  // char_traits<char> compares as unsigned bytes
}

std::string joinPath(const TreePath& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out += '/';
    out += path[i];
  }
  return out;
}

// A slash at either end or a doubled one produces an empty key, which keyProblem refuses: "a/"
// splits into "a" and "". Empty text returns an empty path, not nullopt.
std::optional<TreePath> parsePath(std::string_view text, std::string* problem) {
  TreePath path;
  if (text.empty()) return path;
  size_t start = 0;
  while (true) {
    const size_t slash = text.find('/', start);
    const std::string_view key =
        text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const std::string why = keyProblem(key);
    if (!why.empty()) {
      if (problem) *problem = "key \"" + std::string(key) + "\" " + why;
      return std::nullopt;
    }
    path.emplace_back(key);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (path.size() > kMaxDepth) {
    if (problem) *problem = "path is deeper than " + std::to_string(kMaxDepth) + " keys";
    return std::nullopt;
  }
  return path;
}

// Whole keys are compared, so "ab" is not below "a". The size test must come first, or std::equal
// would read past the end of a shorter `inner`.
bool isAtOrBelow(const TreePath& inner, const TreePath& outer) {
  return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

PushKeyGenerator::PushKeyGenerator(const Clock& clock) : clock_(clock), random_(std::random_device{}()) {}

// lastMillis_ starts at -1 and the time is raised to at least 0, so the first call always draws a
// random tail.
std::string PushKeyGenerator::next() {
  std::lock_guard lock(mutex_);
  int64_t millis = clock_.now().time_since_epoch().count();
  if (millis < 0) millis = 0;
  if (millis < lastMillis_) millis = lastMillis_;  // the clock stepped back: keep growing
  if (millis == lastMillis_) {
    // Same millisecond: count the tail up by one, so the key still sorts after the last one.
    size_t i = lastTail_.size();
    while (i > 0) {
      --i;
      // Works like adding one by hand: a tail ending in "az" becomes "b-", as 'z' is the last
      // digit and carries.
      const size_t digit = kPushAlphabet.find(lastTail_[i]);
      if (digit + 1 < kPushAlphabet.size()) {
        lastTail_[i] = kPushAlphabet[digit + 1];
        break;
      }
      lastTail_[i] = kPushAlphabet[0];
      if (i == 0) ++millis;  // 64^11 keys in one millisecond: borrow the next one
    }
  } else {
    lastTail_.clear();
    std::uniform_int_distribution<size_t> pick(0, kPushAlphabet.size() - 1);
    // Leave headroom in the first character so counting up within a millisecond does not wrap.
    std::uniform_int_distribution<size_t> first(0, kPushAlphabet.size() / 2 - 1);
    lastTail_ += kPushAlphabet[first(random_)];
    for (size_t i = 1; i < kPushTailChars; ++i) lastTail_ += kPushAlphabet[pick(random_)];
  }
  lastMillis_ = millis;
  std::string key(1 + kPushTimeChars, '-');
  uint64_t t = uint64_t(millis);
  // Digits are filled in from the right and key[0] stays '-': 65 ms gives "-------00", since '0'
  // is the digit of value 1.
  for (size_t i = 0; i < kPushTimeChars; ++i) {
    key[kPushTimeChars - i] = kPushAlphabet[t % 64];
    t /= 64;
  }
  return key + lastTail_;
}

}  // namespace quorvalle
