#include "rounds/letters/word_search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <utility>

namespace quorvalle::letters {

const std::string& LettersSearchResult::bestWordSoFar() const {
  for (size_t i = words.size(); i-- > 1;)
    if (!words[i].empty()) return words[i];
  return words[0];
}

// ---- The index ----

namespace {

bool searchable(std::string_view word) {
  if (word.size() < size_t(kShortestSearchWord) || word.size() > size_t(kLongestSearchWord))
    return false;
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The search picks the second letter of a candidate first, then the first, then the rest in
// order; a key is the word in that order.
std::string keyOf(std::string_view word) {
  std::string key(word);
  std::swap(key[0], key[1]);
  return key;
}

template <class Words>
std::vector<std::string> keysOf(const Words& words) {
  std::vector<std::string> keys;
  for (const auto& w : words)
    if (searchable(w)) keys.push_back(keyOf(w));
  return keys;
}

}  // namespace

WordSearchIndex::WordSearchIndex(std::span<const std::string_view> devicewordlist) {
  build(keysOf(devicewordlist));
}

WordSearchIndex::WordSearchIndex(const std::vector<std::string>& devicewordlist) {
  build(keysOf(devicewordlist));
}

void WordSearchIndex::build(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  words_ = keys.size();

  // Breadth first, so that the children of a node are made one after the other.
  struct Pending {
    uint32_t node;
    size_t lo, hi;  // the keys below this node: keys[lo, hi), all sharing its prefix
    size_t depth;
  };
  std::vector<Pending> queue{{0, 0, keys.size(), 0}};
  nodes_.assign(1, Node{});
  for (size_t head = 0; head < queue.size(); ++head) {
    const Pending at = queue[head];
    for (size_t i = at.lo; i < at.hi; ++i) nodes_[at.node].lengths |= 1u << keys[i].size();
    size_t i = at.lo;
    while (i < at.hi && keys[i].size() == at.depth) ++i;  // the word ending here sorts first
    nodes_[at.node].firstChild = uint32_t(nodes_.size());
    while (i < at.hi) {
      const char letter = keys[i][at.depth];
      size_t end = i;
      while (end < at.hi && keys[end][at.depth] == letter) ++end;
      nodes_[at.node].childMask |= 1u << unsigned(letter - 'A');
      queue.push_back({uint32_t(nodes_.size()), i, end, at.depth + 1});
      nodes_.push_back(Node{});
      i = end;
    }
  }
}

int WordSearchIndex::child(uint32_t node, unsigned letter) const {
  const Node& n = nodes_[node];
  const uint32_t bit = 1u << letter;
  if (!(n.childMask & bit)) return -1;
  return int(n.firstChild + uint32_t(std::popcount(n.childMask & (bit - 1))));
}

// ---- The search ----

// The candidates of one length, in the literal loops' order, walking the index alongside: a tile
// whose letter has no branch toward a word of this length is skipped with everything below it,
// and so is a tile whose letter an earlier tile of the same loop already offered (the same letters
// remain below it, so the same candidates follow, and none of them was a word).
class LengthSearch {
 public:
  LengthSearch(const WordSearchIndex& index, std::string_view tiles, int length,
               const SearchGuard& keepGoing)
      : index_(index), tiles_(tiles), length_(length), keepGoing_(keepGoing) {}

  enum class Walk { notFound, found, stopped };

  Walk run() { return visit(1, 0, 0); }

  // The word found, in candidate order: key letters 1, 0, 2, 3, ...
  std::string word() const {
    std::string w(key_, size_t(length_));
    std::swap(w[0], w[1]);
    return w;
  }

 private:
  Walk visit(int level, uint32_t node, uint32_t usedTiles) {
    const bool innermost = level == length_;
    uint32_t offered = 0;  // letters already offered by this loop
    for (size_t p = 0; p < tiles_.size(); ++p) {
      if (!innermost && !keepGoing_()) return Walk::stopped;
      if (usedTiles & (1u << p)) continue;
      const unsigned letter = unsigned(tiles_[p]) - unsigned('A');
      if (letter >= 26 || (offered & (1u << letter))) continue;
      offered |= 1u << letter;
      const int next = index_.child(node, letter);
      if (next < 0 || !(index_.nodes_[size_t(next)].lengths & (1u << length_))) continue;
      key_[level - 1] = tiles_[p];
      if (innermost) return Walk::found;  // a word of this length ends at this depth
      const Walk below = visit(level + 1, uint32_t(next), usedTiles | (1u << p));
      if (below != Walk::notFound) return below;
    }
    return Walk::notFound;
  }

  const WordSearchIndex& index_;
  std::string_view tiles_;
  int length_;
  const SearchGuard& keepGoing_;
  char key_[kLongestSearchWord] = {};
};

LettersSearchResult findWords(const WordSearchIndex& index, std::string_view selectedLetters,
                              const SearchGuard& keepGoing,
                              const std::function<void(const LettersSearchResult&)>& onWordFound) {
  const std::string_view tiles = selectedLetters.substr(0, size_t(kLongestSearchWord));
  LettersSearchResult result;
  for (int length = kShortestSearchWord; length <= int(tiles.size()); ++length) {
    LengthSearch search(index, tiles, length, keepGoing);
    if (search.run() != LengthSearch::Walk::found) break;
    result.words[size_t(length - kShortestSearchWord)] = search.word();
    if (onWordFound) onWordFound(result);
  }
  return result;
}

// ---- The search thread ----

WordSearch::WordSearch(std::shared_ptr<const WordSearchIndex> index) : index_(std::move(index)) {
  assert(index_ && "a word search needs the device dictionary's index");
}

WordSearch::~WordSearch() { stop(); }

void WordSearch::start(std::string selectedLetters, const std::atomic<double>& timeCounter) {
  thread_.stop();
  running_.store(true, std::memory_order_release);
  thread_.start([this, letters = std::move(selectedLetters), &timeCounter](
                    std::stop_token stopToken, const auto& publish) {
    const SearchGuard keepGoing = [&] {
      return !stopToken.stop_requested() &&
             clockRunning(timeCounter.load(std::memory_order_relaxed));
    };
    findWords(*index_, letters, keepGoing, publish);
    running_.store(false, std::memory_order_release);
  });
}

}  // namespace quorvalle::letters
