#include "rounds/anagrams/puzzle_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "words/word_lists.h"
#include "words/word_mix_words.h"
#include "engine/random.h"

namespace quorvalle::anagrams {
namespace {

const std::filesystem::path kWords = std::filesystem::path(QUORVALLE_SOURCE_DIR) / "assets/words";

// A draw that records the range it was asked for and answers its last value.
struct LastOfRange {
  std::vector<std::pair<int, int>> asked;
  rounds::RangeDraw draw() {
    return [this](int a, int b) {
      asked.emplace_back(a, b);
      return b > a ? b - 1 : a;
    };
  }
};

TEST(ConundrumChoice, SceneStartNeverDrawsTheLastWordPlayAgainCan) {
  LastOfRange last;
  EXPECT_EQ(randomWordIndex(500, DrawMoment::sceneStart, last.draw()), 498);
  EXPECT_EQ(randomWordIndex(500, DrawMoment::playAgain, last.draw()), 499);
  EXPECT_EQ(last.asked, (std::vector<std::pair<int, int>>{{0, 499}, {0, 500}}));
  EXPECT_EQ(randomWordIndex(1, DrawMoment::sceneStart, last.draw()), 0) << "a list of one";
}

TEST(ConundrumChoice, DailyIndexIsRoundPlusDayOrThreeRoundsPlusDay) {
  EXPECT_EQ(dailyConundrumIndex(Challenge::combo, 100, 10, 8697), 110);
  EXPECT_EQ(dailyConundrumIndex(Challenge::advancedCombo, 100, 10, 8697), 130);
  EXPECT_EQ(dailyConundrumIndex(Challenge::advancedCombo, 366, 10, 8697), 396);
  // A list too short for the day wraps round instead of reading past its end.
  EXPECT_EQ(dailyConundrumIndex(Challenge::advancedCombo, 366, 10, 100), 96);
}

TEST(WordMixChoice, DailyIndexTable) {
  struct Case {
    Challenge kind;
    int day, round, n, index;
  };
  const Case cases[] = {
      {Challenge::combo, 100, 3, 500, 27},
      {Challenge::combo, 100, 7, 500, 63},
      {Challenge::advancedCombo, 100, 3, 500, 257},
      {Challenge::advancedCombo, 100, 7, 500, 333},
      {Challenge::combo, 366, 7, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dailyWordMixIndex(c.kind, c.day, c.round, c.n), c.index) << c.day << " " << c.round;
}

// Every day of the year, in both kinds, picks an entry of the committed lists — and the nine-letter
// list is long enough that the daily conundrum never has to wrap.
TEST(ConundrumChoice, EveryDayOfTheYearIndexesTheCommittedLists) {
  const auto lists = words::WordLists::load(kWords);
  const auto mix = words::WordMixWords::load(kWords);
  const int nine = int(lists->words().size());
  const int eight = int(mix->words().size());
  ASSERT_GT(nine, 30 + 366);
  for (const Challenge kind :
       {Challenge::combo, Challenge::advancedCombo}) {
    const int perRound = kind == Challenge::combo ? 1 : 3;
    for (int day = 1; day <= 366; ++day) {
      const int c = dailyConundrumIndex(kind, day, 10, nine);
      ASSERT_EQ(c, perRound * 10 + day) << day;
      ASSERT_EQ(lists->words()[size_t(c)].size(), 9u);
      for (const int round : {3, 7}) {
        const int w = dailyWordMixIndex(kind, day, round, eight);
        ASSERT_GE(w, 0);
        ASSERT_LT(w, eight) << day << " " << round;
        ASSERT_EQ(mix->words()[size_t(w)].size(), 8u);
      }
    }
  }
}

// A draw of all zeros keys every letter "true": the shuffle keeps the word's order.
rounds::RangeDraw allZero() {
  return [](int a, int) { return a; };
}

TEST(ConundrumScramble, AShuffleThatKeepsTheWordIsShownOtherwise) {
  struct Case {
    const char* word;
    const char* shown;
  };
  const Case cases[] = {
      {"PAINTERLY", "YLRETNIAP"},  // reversed
      {"ABCDEDCBA", "BCDEDCBAA"},  // a palindrome reads the same reversed: turned by one
      {"AAAAAAAAA", "AAAAAAAAA"},  // no other order exists
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(scrambleWord(c.word, allZero()), c.shown) << c.word;
}

TEST(ConundrumScramble, SeededScramblesAreAnagramsAndNeverTheWord) {
  engine::Random random(42);
  const rounds::RangeDraw draw = [&random](int a, int b) { return random.range(a, b); };
  for (const char* word : {"PAINTERLY", "STRAINERS", "ABSOLUTES", "DIAGNOSES"}) {
    for (int i = 0; i < 200; ++i) {
      const std::string shown = scrambleWord(word, draw);
      ASSERT_NE(shown, word);
      ASSERT_TRUE(std::is_permutation(shown.begin(), shown.end(), word, word + 9));
    }
  }
}

}  // namespace
}  // namespace quorvalle::anagrams
