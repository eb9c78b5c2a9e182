/*
 * Finds one word per length by brute force, from the shortest length upwards. literalWordSearch
 * runs LiteralLoops once per length; the recursion places one letter position per level and looks
 * up the finished candidate. The shared result is both the output and the stop signal, since the
 * guard reads the best word from it.
 */
#include "rounds/letters/testing/literal_word_search.h"

namespace quorvalle::letters {

void PrintTo(const LettersSearchResult& result, std::ostream* out) {
  *out << '{';
  for (int n = kShortestSearchWord; n <= kLongestSearchWord; ++n)
    *out << (n > kShortestSearchWord ? " " : "") << n << ':' << result.word(n);
  *out << '}';
}

}  // namespace quorvalle::letters

namespace quorvalle::letters::testing {
namespace {

class LiteralLoops {
 public:
  LiteralLoops(std::string_view s, const std::unordered_set<std::string>& dict,
               const SearchGuard& keepGoing, LettersSearchResult& result, long& lookups)
      : s_(s), dict_(dict), keepGoing_(keepGoing), result_(result), lookups_(lookups) {}

  // The search of length n; true when it found its word.
  bool search(int n) {
    n_ = n;
    return loop(1);
  }

 private:
  // The loop guard: `bestWordSoFar` has at most n - 1 letters and the clock runs.
  bool guard() { return int(result_.bestWordSoFar().size()) <= n_ - 1 && keepGoing_(); }

  bool loop(int level) {
    for (int i = 0; i < int(s_.size()); ++i) {
      // The innermost level skips the guard, so once entered it tries its remaining letters even
      // if the clock has run out.
      if (level < n_ && !guard()) return false;
      if (used_[i]) continue;
      pos_[level - 1] = i;
      if (level == n_) {
        std::string tryWord;
        // The second loop's letter comes first: from CAT, the first three-letter candidate is ACT,
        // not CAT. This order decides which word is found first.
        tryWord += s_[size_t(pos_[1])];
        tryWord += s_[size_t(pos_[0])];
        for (int k = 2; k < n_; ++k) tryWord += s_[size_t(pos_[k])];
        ++lookups_;
        if (dict_.count(tryWord)) {
          result_.words[size_t(n_ - kShortestSearchWord)] = tryWord;
          return true;  // the innermost loop ends; the outer guards now fail on bestWordSoFar
        }
      } else {
        // Marks the position, not the letter, so two equal letters can both be used. It is cleared
        // before a hit returns, leaving the array ready for the next length.
        used_[i] = true;
        const bool hit = loop(level + 1);
        used_[i] = false;
        if (hit) return true;
      }
    }
    return false;
  }

  std::string_view s_;
  const std::unordered_set<std::string>& dict_;
  const SearchGuard& keepGoing_;
  LettersSearchResult& result_;
  long& lookups_;
  int n_ = 0;
  int pos_[kLongestSearchWord] = {};
  bool used_[kLongestSearchWord] = {};
};

}  // namespace

LettersSearchResult literalWordSearch(
    std::string_view selectedLetters, const std::unordered_set<std::string>& devicedict,
    const SearchGuard& keepGoing, long* lookups,
    const std::function<void(const LettersSearchResult&)>& onWordFound) {
  // The cut keeps every index within pos_ and used_, which hold kLongestSearchWord entries.
  const std::string_view s = selectedLetters.substr(0, size_t(kLongestSearchWord));
  LettersSearchResult result;
  long count = 0;
  LiteralLoops loops(s, devicedict, keepGoing, result, count);
  for (int n = kShortestSearchWord; n <= int(s.size()); ++n) {
    // A length without a word ends the whole search: with no four-letter word, five letters are
    // never tried.
    if (!loops.search(n)) break;
    if (onWordFound) onWordFound(result);
  }
  if (lookups) *lookups = count;
  return result;
}

}  // namespace quorvalle::letters::testing
