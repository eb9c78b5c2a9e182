/*
 * Exercises the letter pools, the preset tags, the preset draws, the Q rule, the preset buttons'
 * choice and pick my own. The draw functions take their generator as a parameter, so a scripted
 * one fixes the indices and lets a test compare exact letters, while engine::Random with a fixed
 * seed gives repeatable draws. A draw changes the pools it is given, so each test that draws
 * builds its own and can read back what is left. The exact strings depend on the mixed order and
 * change with it.
 */
#include "rounds/letters/letter_pools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/random.h"
#include "rounds/common/randomize_text.h"

namespace quorvalle::letters {
namespace {

// A letter that does not occur gets no entry, so comparing two of these maps also fails on an
// unexpected letter, not only on a wrong count.
std::map<char, int> countsOf(std::string_view letters) {
  std::map<char, int> counts;
  for (char c : letters) ++counts[c];
  return counts;
}

bool isVowel(char c) { return std::string_view("AEIOU").find(c) != std::string_view::npos; }

// A draw that returns scripted values in turn, then 0.
rounds::RangeDraw scripted(std::vector<int> values) {
  // The position lives in the closure, so successive calls on one RangeDraw walk through the list:
  // {12, 0} gives 12, 0 and then 0 from there on.
  return [values = std::move(values), next = size_t(0)](int lo, int hi) mutable {
    const int v = next < values.size() ? values[next++] : 0;
    // The upper bound is exclusive, as for an index into a pool of size hi. EXPECT is used because
    // ASSERT returns without a value, which a lambda returning int does not allow.
    EXPECT_GE(v, lo);
    EXPECT_LT(v, hi);
    return v;
  };
}

TEST(LetterPools, BothOrdersHoldTheSameLettersInTheirCounts) {
  const std::map<char, int> consonants = {
      {'B', 2}, {'C', 3}, {'D', 6}, {'F', 2}, {'G', 3}, {'H', 2}, {'J', 1}, {'K', 1}, {'L', 5},
      {'M', 4}, {'N', 8}, {'P', 4}, {'Q', 1}, {'R', 9}, {'S', 9}, {'T', 9}, {'V', 1}, {'W', 1},
      {'X', 1}, {'Y', 1}, {'Z', 1}};
  const std::map<char, int> vowels = {{'A', 15}, {'E', 21}, {'I', 13}, {'O', 13}, {'U', 5}};
  for (PoolOrder order : {PoolOrder::mixed, PoolOrder::sorted}) {
    const LetterPools pools(order);
    EXPECT_EQ(pools.constanants().size(), 74u);
    EXPECT_EQ(pools.vowels().size(), 67u);
    EXPECT_EQ(countsOf(pools.constanants()), consonants);
    EXPECT_EQ(countsOf(pools.vowels()), vowels);
  }
  const LetterPools sorted(PoolOrder::sorted);
  EXPECT_TRUE(std::is_sorted(sorted.constanants().begin(), sorted.constanants().end()));
  EXPECT_TRUE(std::is_sorted(sorted.vowels().begin(), sorted.vowels().end()));
}

TEST(LetterPools, MixedOrderIsTheRunsAsWritten) {
  const LetterPools pools(PoolOrder::mixed);
  // The offsets follow from the counts. The first run has all 21 consonants; the second leaves out
  // the eight that occur once (J, K, Q, V, W, X, Y, Z), so it has 13 letters from index 21.
  EXPECT_EQ(pools.constanants().substr(0, 21), "BCDFGHJKLMNPQRSTVWXYZ");
  EXPECT_EQ(pools.constanants().substr(21, 13), "BCDFGHLMNPRST");
  EXPECT_EQ(pools.constanants().substr(71), "RST");
  // Five AEIOU runs use up the U's and end at 25, eight AEIO runs use up the 13 I's and O's and
  // end at 57, two AE runs bring A to 15 at 61, and six E's make 67.
  EXPECT_EQ(pools.vowels().substr(0, 10), "AEIOUAEIOU");
  EXPECT_EQ(pools.vowels().substr(25, 4), "AEIO");
  EXPECT_EQ(pools.vowels().substr(57, 4), "AEAE");
  EXPECT_EQ(pools.vowels().substr(61), "EEEEEE");
}

TEST(Presets, TagsAreVowelsThenConsonants) {
  struct Case {
    const char* tag;
    std::optional<Preset> preset;
    int vowels, consonants;
  };
  const Case cases[] = {{"36", Preset::threeSix, 3, 6},
                        {"45", Preset::fourFive, 4, 5},
                        {"54", Preset::fiveFour, 5, 4},
                        {"pickMyOwn", std::nullopt, 0, 0},
                        {"", std::nullopt, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(presetFromTag(c.tag), c.preset) << c.tag;
    if (!c.preset) continue;
    EXPECT_EQ(presetTag(*c.preset), c.tag);
    EXPECT_EQ(presetVowels(*c.preset), c.vowels);
    EXPECT_EQ(presetConsonants(*c.preset), c.consonants);
  }
}

// Each draw takes the entry at its index of the pool as it is after the draws before it.
TEST(DrawLetters, ConsonantsFirstThenVowelsEachRemovedFromItsPool) {
  LetterPools pools(PoolOrder::mixed);
  // Consonants at 0, 0, 0, 0, 0 give B C D F G; vowels at 66, 0, 0, 0 the last E, then A E I.
  const std::string letters = drawLetters(pools, Preset::fourFive, scripted({0, 0, 0, 0, 0, 66}));
  EXPECT_EQ(letters, "BCDFGEAEI");
  EXPECT_EQ(pools.constanants().size(), 69u);
  EXPECT_EQ(pools.vowels().size(), 63u);
  EXPECT_EQ(pools.constanants().substr(0, 4), "HJKL");
}

TEST(DrawLetters, AnyPresetGivesItsSplitFromTheSeededGenerator) {
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    for (Preset preset : {Preset::threeSix, Preset::fourFive, Preset::fiveFour}) {
      engine::Random random(seed);
      LetterPools pools;
      const std::string letters =
          drawLetters(pools, preset, [&](int a, int b) { return random.range(a, b); });
      // ASSERT stops the test on a wrong length, since the iterator arithmetic below needs at
      // least the preset's consonants.
      ASSERT_EQ(letters.size(), 9u);
      EXPECT_EQ(std::count_if(letters.begin(), letters.end(), isVowel), presetVowels(preset));
      EXPECT_TRUE(std::none_of(letters.begin(), letters.begin() + presetConsonants(preset), isVowel));
      EXPECT_EQ(pools.constanants().size() + pools.vowels().size(), 74u + 67u - 9u);
    }
  }
}

TEST(QRule, RandomDrawTradesTheFirstVowelForAUInFront) {
  struct Case {
    const char* drawn;
    Preset preset;
    bool daily;
    const char* after;
  };
  const Case cases[] = {
      {"QRSTNLAEI", Preset::threeSix, false, "UQRSTNLEI"},  // A (index 6) goes, U comes first
      {"BQRSTEAIO", Preset::fourFive, false, "UBQRSTAIO"},
      {"BCDQAEIOU", Preset::fiveFour, false, "UBCDQEIOU"},
      {"QRSTNLAEI", Preset::threeSix, true, "TRSTNLAEI"},  // daily: every Q becomes T
      {"BCDFGHAEI", Preset::threeSix, false, "BCDFGHAEI"},  // no Q: unchanged
      {"BCDFGHAEI", Preset::threeSix, true, "BCDFGHAEI"},
  };
  // Consonants are drawn first, so the first vowel sits at the preset's consonant count: index 6,
  // 5 or 4. In BCDQAEIOU the A at index 4 goes although a U was drawn, so the result has two U's.
  for (const Case& c : cases) EXPECT_EQ(qRule(c.drawn, c.preset, c.daily), c.after) << c.drawn;
}

// A random preset that draws the Q: nine letters, a U besides the Q, the first vowel drawn gone.
TEST(ChooseLetters, RandomPresetWithTheQ) {
  LetterPools pools(PoolOrder::mixed);
  // Q is entry 12 of the mixed consonants; then B, C, D, F, G; vowels A (0), E, I.
  const rounds::RangeDraw draws = scripted({12, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::string drawn = drawLetters(pools, Preset::threeSix, draws);
  EXPECT_EQ(drawn, "QBCDFGAEI");
  const std::string letters = qRule(drawn, Preset::threeSix, false);
  EXPECT_EQ(letters, "UQBCDFGEI");
  EXPECT_EQ(letters.size(), 9u);
}

TEST(ChooseLetters, ShufflesTheDrawWithTheSameGenerator) {
  // Equal seeds give equal sequences, so b can replay the steps chooseLetters takes with a. The
  // order matters: with the shuffle before the draws, the two generators would be at different
  // points.
  engine::Random a(7), b(7);
  LetterPools poolsA, poolsB;
  const std::string chosen = chooseLetters(poolsA, Preset::fourFive, std::nullopt,
                                           [&](int x, int y) { return a.range(x, y); });
  const rounds::RangeDraw drawB = [&](int x, int y) { return b.range(x, y); };
  std::string drawn = qRule(drawLetters(poolsB, Preset::fourFive, drawB), Preset::fourFive, false);
  std::string expected = rounds::RandomizeText(drawn, drawB);
  EXPECT_EQ(chosen, expected);
  // Sorting both sides takes the order out of the comparison: the shuffle may move letters but not
  // add, drop or change one.
  std::sort(drawn.begin(), drawn.end());
  std::string sortedChosen = chosen;
  std::sort(sortedChosen.begin(), sortedChosen.end());
  EXPECT_EQ(sortedChosen, drawn);
}

TEST(PickMyOwn, AtMostFiveVowelsAndSixConsonantsThenNineIsComplete) {
  engine::Random random(3);
  const rounds::RangeDraw draw = [&](int a, int b) { return random.range(a, b); };
  LetterPools pools;
  PickMyOwn pick;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(pick.vowelAvailable());
    ASSERT_TRUE(pick.vowelSelected(pools, draw));
  }
  EXPECT_FALSE(pick.vowelAvailable());  // the vowel button goes after the fifth vowel
  EXPECT_FALSE(pick.vowelSelected(pools, draw));
  EXPECT_EQ(pools.vowels().size(), 62u);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(pick.consonantSelected(pools, draw));
  EXPECT_TRUE(pick.complete());
  // Only four consonants are drawn, below the limit of six, so it is the nine-letter limit that
  // closes the button here.
  EXPECT_FALSE(pick.consonantAvailable());
  EXPECT_FALSE(pick.consonantSelected(pools, draw));
  EXPECT_EQ(pick.pickCounter(), 9);
  EXPECT_EQ(pick.vowelCounter(), 5);
  EXPECT_EQ(pick.consonantCounter(), 4);
  EXPECT_EQ(pick.selectedLetters().size(), 9u);
  EXPECT_EQ(std::count_if(pick.selectedLetters().begin(), pick.selectedLetters().end(), isVowel), 5);
}

TEST(PickMyOwn, TheSixthConsonantHidesItsButton) {
  LetterPools pools;
  PickMyOwn pick;
  // Returning the lower bound takes the front letter of the pool each time, so the expected
  // strings are simply the start of the mixed order.
  const rounds::RangeDraw first = [](int a, int) { return a; };
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(pick.consonantSelected(pools, first));
  EXPECT_FALSE(pick.consonantAvailable());
  EXPECT_TRUE(pick.vowelAvailable());
  EXPECT_EQ(pick.selectedLetters(), "BCDFGH");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pick.vowelSelected(pools, first));
  EXPECT_TRUE(pick.complete());
  EXPECT_EQ(pick.selectedLetters(), "BCDFGHAEI");
}

}  // namespace
}  // namespace quorvalle::letters
