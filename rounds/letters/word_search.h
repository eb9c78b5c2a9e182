// The device's word search of a letters round. WordSearchIndex is built once per process from the
// device dictionary and never changes, so any thread may read it. findWords is the search itself,
// on the caller's thread. WordSearch owns the round's search thread: the letters scene starts it
// when the letters are fixed and stops and joins it before it reads the final results, before
// play again and when the scene goes away; its results are published whole after every hit.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rounds/common/search_thread.h"

namespace quorvalle::letters {

// The round clock's end: the clock submits the round when `timeCounter` is at most this, and the
// search goes on only while it is above.
inline constexpr double kRoundEndSeconds = 1.0;
inline bool clockRunning(double timeCounter) { return timeCounter > kRoundEndSeconds; }

inline constexpr int kShortestSearchWord = 3;
inline constexpr int kLongestSearchWord = 9;

// What the search found: the first word of each length, as one value.
struct LettersSearchResult {
  // `word3` .. `word9` at [0] .. [6]: "" while none was found.
  std::array<std::string, 7> words;

  // `word3` .. `word9`. Requires: 3 <= length <= 9.
  const std::string& word(int length) const { return words[size_t(length - kShortestSearchWord)]; }
  // `bestWordSoFar` as the search leaves it: its longest word, "" before the first hit.
  const std::string& bestWordSoFar() const;

  bool operator==(const LettersSearchResult&) const = default;
};

// Called before every outer-loop position the search enters; true while the search may go on
// (the round clock is above one second and no stop was asked). Runs on the searching thread.
using SearchGuard = std::function<bool()>;

// The device dictionary arranged for the search. Words of 3 to 9 letters A-Z are kept; any other
// entry can never match the tiles (capital letters) and is left out.
class WordSearchIndex {
 public:
  explicit WordSearchIndex(std::span<const std::string_view> devicewordlist);
  explicit WordSearchIndex(const std::vector<std::string>& devicewordlist);

  WordSearchIndex(const WordSearchIndex&) = delete;
  WordSearchIndex& operator=(const WordSearchIndex&) = delete;

  // Distinct words kept.
  size_t size() const { return words_; }

 private:
  friend class LengthSearch;

  // A node of a letter tree over the words with their first two letters swapped, which is the
  // order the search chooses letters in. `lengths` has bit L set when a word of L letters passes
  // through the node or ends there; at depth L that bit means a word ends here.
  struct Node {
    uint32_t childMask = 0;   // bit c: a child for letter 'A' + c
    uint32_t firstChild = 0;  // the children are consecutive, in letter order
    uint32_t lengths = 0;
  };

  void build(std::vector<std::string> keys);
  int child(uint32_t node, unsigned letter) const;

  std::vector<Node> nodes_;
  size_t words_ = 0;
};

// The search of the first nine characters of `selectedLetters` (the tiles in tile order):
//  - length n = 3, then 4, ... 9; the candidates of length n are the ordered choices of n distinct
//    tiles i1, i2, ... in, i1 outermost, each loop running over the tiles in order; the candidate
//    text is the letter of i2, then of i1, then of i3 ... in (for A B C D E F G H I: BAC, BAD, ...
//    BAI, CAB, CAD, ...);
//  - the first candidate of length n that is a device word is that length's word; the search of
//    length n + 1 starts only after a word of length n was found, so the first length without a
//    word ends the search;
//  - `keepGoing` is called before every position an outer loop enters, as the literal nested loops
//    test the clock there; the innermost loop runs its remaining positions without it (so a clock
//    that falls during an innermost loop lets that loop finish). When it returns false the search
//    ends with what it has found.
// Candidates that cannot lead to a device word are skipped without being tried, and so without
// calling `keepGoing`: a clock that falls during the search cuts it at the same point of the
// candidate order as the literal loops or later, never earlier, and every word it reports is the
// one the literal loops report for that length.
// `onWordFound`, when given, receives the whole result after every hit (on this thread).
LettersSearchResult findWords(const WordSearchIndex& index, std::string_view selectedLetters,
                              const SearchGuard& keepGoing,
                              const std::function<void(const LettersSearchResult&)>& onWordFound = {});

// The round's search thread (the game's `MyThreadedBehaviour` / `ThreadedWork`). One per letters
// scene; its methods are called on the main thread only. Not copyable.
class WordSearch {
 public:
  explicit WordSearch(std::shared_ptr<const WordSearchIndex> index);
  ~WordSearch();  // stops and joins a running search

  WordSearch(const WordSearch&) = delete;
  WordSearch& operator=(const WordSearch&) = delete;

  // Starts searching `selectedLetters` on a new thread, after stopping and joining any search
  // still running and clearing the results. The thread reads `timeCounter` (seconds left on the
  // round clock, written by the main thread) and ends by itself once it is at most one second.
  // Requires: `timeCounter` outlives the search (stop() or this object's destruction ends it).
  void start(std::string selectedLetters, const std::atomic<double>& timeCounter);

  // Asks the search to end and waits until it has (it ends at its next clock test). Afterwards
  // results() is final until the next start(). Harmless when no search runs.
  void stop() { thread_.stop(); }

  // Waits until the search ends by itself (its last length, or the clock). Harmless when none runs.
  void join() { thread_.join(); }

  // The results as last published: a complete value, safe to read at any time (the hint offer and
  // the hint itself read `bestWordSoFar` while the search runs).
  LettersSearchResult results() const { return thread_.results(); }

  // The search thread has not finished yet (`_threadRunning`).
  bool running() const { return running_.load(std::memory_order_acquire); }

 private:
  std::shared_ptr<const WordSearchIndex> index_;
  std::atomic<bool> running_{false};
  rounds::SearchThread<LettersSearchResult> thread_;  // last, so it ends before what it uses goes
};

}  // namespace quorvalle::letters
