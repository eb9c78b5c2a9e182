#include "rounds/letters/word_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/random.h"
#include "rounds/letters/letter_pools.h"
#include "rounds/letters/testing/literal_word_search.h"
#include "rounds/letters/testing/test_dictionary.h"

namespace quorvalle::letters {
namespace {

using testing::literalWordSearch;

const SearchGuard kClockRuns = [] { return true; };

// A dictionary in the two forms the two searches take.
struct Dictionary {
  explicit Dictionary(const std::vector<std::string>& words)
      : set(words.begin(), words.end()), index(words) {}
  std::unordered_set<std::string> set;
  WordSearchIndex index;
};

LettersSearchResult resultOf(std::initializer_list<const char*> words) {
  LettersSearchResult r;
  for (const char* w : words) r.words[std::string_view(w).size() - 3] = w;
  return r;
}

// A round clock that reaches one second after `reads` tests of it.
SearchGuard clockFallingAfter(int reads, int& count) {
  return [reads, &count] { return ++count <= reads; };
}

constexpr const char* kTiles = "ABCDEFGHI";

// Seven lookups find all seven words: each length's first candidate is a word.
TEST(WordSearch, EveryLengthFoundAtItsFirstCandidate) {
  const Dictionary dict({"BAC", "BACD", "BACDE", "BACDEF", "BACDEFG", "BACDEFGH", "BACDEFGHI"});
  long lookups = 0;
  const LettersSearchResult literal = literalWordSearch(kTiles, dict.set, kClockRuns, &lookups);
  EXPECT_EQ(lookups, 7);
  EXPECT_EQ(literal.bestWordSoFar(), "BACDEFGHI");
  EXPECT_EQ(findWords(dict.index, kTiles, kClockRuns), literal);
}

// BAD is the second candidate, CAB comes later and never counts; then all 3,024 four-letter
// candidates miss and the search ends.
TEST(WordSearch, OnlyTheFirstHitOfALengthCounts) {
  const Dictionary dict({"CAB", "BAD"});
  long lookups = 0;
  const LettersSearchResult literal = literalWordSearch(kTiles, dict.set, kClockRuns, &lookups);
  EXPECT_EQ(literal, resultOf({"BAD"}));
  EXPECT_EQ(lookups, 2 + 9 * 8 * 7 * 6);
  EXPECT_EQ(findWords(dict.index, kTiles, kClockRuns), literal);
}

// A length without a word ends the chain: BACDE is never looked for.
TEST(WordSearch, NoFourLetterWordMeansNoFiveLetterSearch) {
  const Dictionary dict({"BAC", "BACDE"});
  const LettersSearchResult literal = literalWordSearch(kTiles, dict.set, kClockRuns);
  EXPECT_EQ(literal, resultOf({"BAC"}));
  EXPECT_EQ(literal.word(5), "");
  EXPECT_EQ(findWords(dict.index, kTiles, kClockRuns), literal);
}

// The clock at one second or below when the search starts: nothing is looked up.
TEST(WordSearch, ClockAlreadyDownFindsNothing) {
  const Dictionary dict({"BAC", "BACD"});
  const SearchGuard down = [] { return clockRunning(kRoundEndSeconds); };
  long lookups = -1;
  EXPECT_EQ(literalWordSearch(kTiles, dict.set, down, &lookups), LettersSearchResult{});
  EXPECT_EQ(lookups, 0);
  int reads = 0;
  EXPECT_EQ(findWords(dict.index, kTiles, [&] { return ++reads, false; }), LettersSearchResult{});
  EXPECT_EQ(reads, 1);
}

// The clock reaches one second during the first candidate of length n: that innermost loop still
// runs its 10 - n candidates, and no longer length is searched. The earlier lengths are found at
// their first candidates, each after n(n-1)/2 clock tests (loop k tests positions 0 .. k-1).
TEST(WordSearch, ClockFallingDuringTheFirstCandidateOfALength) {
  const std::string chain[] = {"BAC", "BACD", "BACDE", "BACDEF", "BACDEFG", "BACDEFGH"};
  for (int n = 3; n <= 9; ++n) {
    int testsBeforeFall = 0;
    for (int k = 3; k <= n; ++k) testsBeforeFall += k * (k - 1) / 2;
    const std::string firstGroup = std::string("BA") + std::string(kTiles).substr(2, size_t(n - 3));

    // Without a word in that group: lengths below n only, after exactly 10 - n tries of length n.
    std::vector<std::string> words(chain, chain + (n - 3));
    words.push_back(firstGroup.substr(0, 1) + "Z" + firstGroup.substr(1));  // never a candidate
    {
      const Dictionary dict(words);
      int count = 0;
      long lookups = 0;
      const LettersSearchResult literal =
          literalWordSearch(kTiles, dict.set, clockFallingAfter(testsBeforeFall, count), &lookups);
      EXPECT_EQ(lookups, (n - 3) + (10 - n)) << n;
      EXPECT_EQ(literal.word(n), "") << n;
      EXPECT_EQ(literal.bestWordSoFar(), n > 3 ? chain[n - 4] : "") << n;
      count = 0;
      EXPECT_EQ(findWords(dict.index, kTiles, clockFallingAfter(testsBeforeFall, count)), literal);
    }

    // With the group's last candidate a word, and a longer word after it: the unguarded innermost
    // loop still finds it, and the longer length is not searched.
    const std::string last = firstGroup + "I";
    words.back() = last;
    words.push_back(last + "Z");
    {
      const Dictionary dict(words);
      int count = 0;
      long lookups = 0;
      const LettersSearchResult literal =
          literalWordSearch(kTiles, dict.set, clockFallingAfter(testsBeforeFall, count), &lookups);
      EXPECT_EQ(lookups, (n - 3) + (10 - n)) << n;
      EXPECT_EQ(literal.bestWordSoFar(), last) << n;
      count = 0;
      EXPECT_EQ(findWords(dict.index, kTiles, clockFallingAfter(testsBeforeFall, count)), literal);
    }
  }
}

TEST(WordSearch, RepeatedLettersAndOtherEntries) {
  // Entries the tiles can never show (lower case, too short or long, other characters) are left
  // out of the index.
  const std::vector<std::string> words = {"EEL", "LEE", "TEE", "LEET", "STEEL", "ab", "EE",
                                          "STEELIEST", "STEELIESTS", "ST-EL", "steel"};
  const Dictionary dict(words);
  EXPECT_EQ(dict.index.size(), 6u);
  for (const char* tiles : {"LEETSXXXX", "EELSTXXXX", "STEELXXXX", "TTTTTTTTT", "EEEEEEEEE"}) {
    EXPECT_EQ(findWords(dict.index, tiles, kClockRuns), literalWordSearch(tiles, dict.set, kClockRuns))
        << tiles;
  }
}

// Every hit is handed over whole, in order, each a longer prefix of the final result.
TEST(WordSearch, PublishesTheWholeResultAfterEveryHit) {
  const Dictionary dict({"BAC", "BACD", "BACDE"});
  std::vector<LettersSearchResult> published;
  const LettersSearchResult final = findWords(
      dict.index, kTiles, kClockRuns, [&](const LettersSearchResult& r) { published.push_back(r); });
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(published[0], resultOf({"BAC"}));
  EXPECT_EQ(published[1], resultOf({"BAC", "BACD"}));
  EXPECT_EQ(published[2], final);
}

// ---- The fast search against the literal loops on the device dictionary ----

// The device dictionary, loaded once for the test program and never changed.
const Dictionary& deviceDictionary() {
  static const Dictionary dict = [] {
    const testing::TestDictionary loaded = testing::deviceDictionaryForTests();
    std::cout << "device dictionary: " << loaded.source << ", " << loaded.words.size()
              << " words\n";
    return Dictionary(loaded.words);
  }();
  return dict;
}

class DeviceDictionary : public ::testing::Test {
 protected:
  // A round's letters: a random preset from the game's own pools, or nine letters A-Z at random.
  static std::string randomLetters(engine::Random& random) {
    if (random.coin()) {
      std::string s(9, 'A');
      for (char& c : s) c = char('A' + random.range(0, 26));
      return s;
    }
    LetterPools pools;
    const Preset presets[] = {Preset::threeSix, Preset::fourFive, Preset::fiveFour};
    return chooseLetters(pools, presets[random.range(0, 3)], std::nullopt,
                         [&](int a, int b) { return random.range(a, b); });
  }

  const Dictionary& dict_ = deviceDictionary();
};

class FastEqualsLiteral : public DeviceDictionary, public ::testing::WithParamInterface<int> {};

// Thousands of random rounds in all, split so that the runs go in parallel.
constexpr int kShards = 8;
constexpr int kRoundsPerShard = 250;

TEST_P(FastEqualsLiteral, OnRandomRounds) {
  engine::Random random(0xC0FFEE + uint64_t(GetParam()));
  int longest[10] = {};
  for (int i = 0; i < kRoundsPerShard; ++i) {
    const std::string letters = randomLetters(random);
    const LettersSearchResult literal = literalWordSearch(letters, dict_.set, kClockRuns);
    ASSERT_EQ(findWords(dict_.index, letters, kClockRuns), literal) << letters;
    ++longest[literal.bestWordSoFar().size()];
  }
  std::cout << "longest words by length 0,3..9:";
  for (int n : {0, 3, 4, 5, 6, 7, 8, 9}) std::cout << ' ' << longest[n];
  std::cout << '\n';
}

INSTANTIATE_TEST_SUITE_P(Shards, FastEqualsLiteral, ::testing::Range(0, kShards));

// The clock falling just as length n begins, in random rounds: both searches keep exactly the
// words below n. (A clock falling later in a length cuts the fast search no earlier in the
// candidate order than the literal loops; only this cut is the same point for both.)
TEST_F(DeviceDictionary, ClockFallingAtTheStartOfALength) {
  engine::Random random(42);
  for (int i = 0; i < 400; ++i) {
    const std::string letters = randomLetters(random);
    const int fallAt = random.range(3, 10);
    // The clock runs while the search is below length fallAt: it watches what was published.
    LettersSearchResult soFar;
    const SearchGuard clock = [&] {
      const int searching = int(soFar.bestWordSoFar().size()) + 1;
      return std::max(searching, kShortestSearchWord) < fallAt;
    };
    const auto watch = [&](const LettersSearchResult& r) { soFar = r; };
    const LettersSearchResult literal =
        literalWordSearch(letters, dict_.set, clock, nullptr, watch);
    soFar = {};
    const LettersSearchResult fast = findWords(dict_.index, letters, clock, watch);
    ASSERT_EQ(fast, literal) << letters << " clock falls at length " << fallAt;
    for (int n = fallAt; n <= kLongestSearchWord; ++n) ASSERT_EQ(fast.word(n), "");
  }
}

}  // namespace
}  // namespace quorvalle::letters
