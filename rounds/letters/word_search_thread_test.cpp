#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/random.h"
#include "rounds/letters/letter_pools.h"
#include "rounds/letters/testing/literal_word_search.h"  // test output of results
#include "rounds/letters/testing/test_dictionary.h"
#include "rounds/letters/word_search.h"

namespace quorvalle::letters {
namespace {

const SearchGuard kClockRuns = [] { return true; };

// The device dictionary's index, built once for the test program and never changed.
std::shared_ptr<const WordSearchIndex> deviceIndex() {
  static const std::shared_ptr<const WordSearchIndex> index =
      std::make_shared<const WordSearchIndex>(testing::deviceDictionaryForTests().words);
  return index;
}

class WordSearchThread : public ::testing::Test {
 protected:

  static std::vector<std::string> rounds(int count) {
    engine::Random random(99);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
      LetterPools pools;
      out.push_back(chooseLetters(pools, Preset::fourFive, std::nullopt,
                                  [&](int a, int b) { return random.range(a, b); }));
    }
    return out;
  }

  // Whether `seen` is what the search had published at some point: its words up to some length,
  // each the full search's word of that length, nothing after.
  static bool isPrefixOf(const LettersSearchResult& seen, const LettersSearchResult& full) {
    bool ended = false;
    for (int n = kShortestSearchWord; n <= kLongestSearchWord; ++n) {
      if (seen.word(n).empty()) {
        ended = true;
      } else if (ended || seen.word(n) != full.word(n)) {
        return false;
      }
    }
    return true;
  }

  const std::shared_ptr<const WordSearchIndex> index_ = deviceIndex();
};

// With the clock running the search ends by itself with the same words as on the main thread.
TEST_F(WordSearchThread, RunsToTheEndOnItsOwnThread) {
  std::atomic<double> timeCounter{30.0};
  WordSearch search(index_);
  for (const std::string& letters : rounds(20)) {
    search.start(letters, timeCounter);
    search.join();
    EXPECT_FALSE(search.running());
    EXPECT_EQ(search.results(), findWords(*index_, letters, kClockRuns)) << letters;
  }
}

TEST_F(WordSearchThread, ClockAtOneSecondFindsNothing) {
  std::atomic<double> timeCounter{kRoundEndSeconds};
  WordSearch search(index_);
  search.start("RNNNDEAAI", timeCounter);
  search.join();
  EXPECT_EQ(search.results(), LettersSearchResult{});
}

// The main thread reads the results every "frame" while the search runs, runs the clock down and
// then stops and joins it, as the end of the round does: every value read is a whole result the
// search published, and the final one is at least as far along as every earlier read.
TEST_F(WordSearchThread, ReadsWhileSearchingAreWholeResults) {
  for (const std::string& letters : rounds(30)) {
    const LettersSearchResult full = findWords(*index_, letters, kClockRuns);
    std::atomic<double> timeCounter{30.0};
    WordSearch search(index_);
    search.start(letters, timeCounter);
    size_t longestSeen = 0;
    for (int frame = 0; frame < 50 && search.running(); ++frame) {
      const LettersSearchResult seen = search.results();
      ASSERT_TRUE(isPrefixOf(seen, full)) << letters;
      longestSeen = std::max(longestSeen, seen.bestWordSoFar().size());
      timeCounter.store(timeCounter.load() - 0.7);
      std::this_thread::yield();
    }
    timeCounter.store(0.0);  // submit
    search.stop();
    EXPECT_FALSE(search.running());
    const LettersSearchResult final = search.results();
    EXPECT_TRUE(isPrefixOf(final, full)) << letters;
    EXPECT_GE(final.bestWordSoFar().size(), longestSeen);
  }
}

// Starting again (play again) stops the earlier search first and clears its results; destroying
// the owner while a search runs stops and joins it.
TEST_F(WordSearchThread, RestartAndDestroyWhileRunning) {
  std::atomic<double> timeCounter{30.0};
  const std::vector<std::string> letters = rounds(10);
  {
    WordSearch search(index_);
    for (const std::string& l : letters) search.start(l, timeCounter);
    search.join();
    EXPECT_EQ(search.results(), findWords(*index_, letters.back(), kClockRuns));
    search.start(letters.front(), timeCounter);
  }
  WordSearch search(index_);
  search.stop();  // nothing running: harmless
  search.join();
  EXPECT_EQ(search.results(), LettersSearchResult{});
}

}  // namespace
}  // namespace quorvalle::letters
