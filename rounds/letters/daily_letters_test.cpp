#include "rounds/letters/daily_letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "rounds/letters/letter_pools.h"

namespace quorvalle::letters {
namespace {

constexpr Challenge kModes[] = {
    Challenge::letters, Challenge::advancedLetters,
    Challenge::combo, Challenge::advancedCombo};
constexpr Preset kPresets[] = {Preset::threeSix, Preset::fourFive, Preset::fiveFour};
// The combo rounds the letters scene plays; the letters challenges are outside a combo (round 0).
constexpr int kComboLetterRounds[] = {0, 1, 4, 5, 8};

std::vector<int> roundsOf(Challenge mode) {
  if (mode == Challenge::combo || mode == Challenge::advancedCombo)
    return {std::begin(kComboLetterRounds), std::end(kComboLetterRounds)};
  return {0};
}

bool isVowel(char c) { return std::string_view("AEIOU").find(c) != std::string_view::npos; }

TEST(DailyPreset, DayPlusRoundModuloThree) {
  EXPECT_EQ(dailyPreset(100, 0), Preset::fourFive);  // 100 mod 3 = 1
  EXPECT_EQ(dailyPreset(101, 0), Preset::fiveFour);
  EXPECT_EQ(dailyPreset(102, 0), Preset::threeSix);
  EXPECT_EQ(dailyPreset(100, 1), Preset::fiveFour);
  EXPECT_EQ(dailyPreset(100, 5), Preset::threeSix);
}

// The worked example: day 100, round 0 presses "45" and draws R N N N D, then E A A I.
TEST(DailyLetters, LettersChallengeOnDayOneHundred) {
  const DailyLetters daily{Challenge::letters, 100, 0};
  const Preset preset = dailyPreset(daily.dayOfYear, daily.comboRound);
  ASSERT_EQ(preset, Preset::fourFive);
  LetterPools pools(PoolOrder::mixed);  // the draw replaces these with the sorted order
  EXPECT_EQ(drawDailyLetters(pools, preset, daily), "RNNNDEAAI");
  EXPECT_EQ(pools.constanants().size(), 69u);
  EXPECT_EQ(pools.vowels().size(), 63u);
}

TEST(DailyLetters, ThreeSixLettersChallengeAlwaysStartsWithB) {
  for (int day = 1; day <= 366; ++day) {
    LetterPools pools;
    const DailyLetters daily{Challenge::letters, day, 0};
    EXPECT_EQ(dailyLetterDraw(Preset::threeSix, daily, 1), 1);
    EXPECT_EQ(drawDailyLetters(pools, Preset::threeSix, daily)[0], 'B') << day;
  }
}

// Advanced combo, "45", draw 7 is D x R: in round 0 it takes entry 0 of the vowels left, an A.
TEST(DailyLetters, AdvancedComboDayTimesRoundInRoundZero) {
  for (int day : {1, 77, 200, 366}) {
    const DailyLetters daily{Challenge::advancedCombo, day, 0};
    EXPECT_EQ(dailyLetterDraw(Preset::fourFive, daily, 7), 0);
    LetterPools pools;
    const std::string letters = drawDailyLetters(pools, Preset::fourFive, daily);
    EXPECT_EQ(letters[6], 'A') << day;
  }
}

TEST(DailyLetters, TableCellsSpotChecks) {
  struct Case {
    Preset preset;
    Challenge mode;
    int day, round, draw, v;
  };
  const Case cases[] = {
      {Preset::threeSix, Challenge::letters, 10, 0, 9, 900},
      {Preset::threeSix, Challenge::advancedLetters, 10, 0, 4, 450},
      {Preset::threeSix, Challenge::combo, 10, 4, 8, 812},
      {Preset::threeSix, Challenge::advancedCombo, 10, 4, 8, 82},
      {Preset::fourFive, Challenge::advancedLetters, 10, 0, 6, 10},
      {Preset::fourFive, Challenge::combo, 10, 5, 9, 855},
      {Preset::fourFive, Challenge::advancedCombo, 10, 5, 1, 66},
      {Preset::fourFive, Challenge::advancedCombo, 10, 5, 5, 145},
      {Preset::fourFive, Challenge::advancedCombo, 10, 5, 6, 105},
      {Preset::fourFive, Challenge::advancedCombo, 10, 5, 7, 50},
      {Preset::fiveFour, Challenge::letters, 10, 0, 1, 10},
      {Preset::fiveFour, Challenge::advancedLetters, 10, 0, 8, 190},
      {Preset::fiveFour, Challenge::advancedCombo, 10, 8, 1, 23},
      {Preset::fiveFour, Challenge::advancedCombo, 10, 8, 4, 274},
      {Preset::fiveFour, Challenge::advancedCombo, 10, 8, 5, 130},
      {Preset::fiveFour, Challenge::advancedCombo, 10, 8, 9, 51},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dailyLetterDraw(c.preset, {c.mode, c.day, c.round}, c.draw), c.v)
        << presetTag(c.preset) << " mode " << int(c.mode) << " draw " << c.draw;
}

// Every day of the year, every combo round, every table and preset: the values are never
// negative (so the index is inside the pool), and the draw gives nine letters of the preset's
// split, taken from the pools, with no Q left.
TEST(DailyLetters, EveryDayRoundTableAndPresetGivesNineLetters) {
  const LetterPools full(PoolOrder::sorted);
  for (Challenge mode : kModes) {
    for (int round : roundsOf(mode)) {
      for (int day = 1; day <= 366; ++day) {
        for (Preset preset : kPresets) {
          const DailyLetters daily{mode, day, round};
          for (int draw = 1; draw <= 9; ++draw)
            ASSERT_GE(dailyLetterDraw(preset, daily, draw), 0);
          LetterPools pools;
          const std::string drawn = drawDailyLetters(pools, preset, daily);
          ASSERT_EQ(drawn.size(), 9u);
          EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), isVowel), presetVowels(preset));
          std::string left = full.constanants() + full.vowels();
          for (char c : drawn) {
            const size_t at = left.find(c);
            ASSERT_NE(at, std::string::npos) << "a letter the pools did not hold";
            left.erase(at, 1);
          }
          const std::string letters = qRule(drawn, preset, true);
          EXPECT_EQ(letters.size(), 9u);
          EXPECT_EQ(letters.find('Q'), std::string::npos);
        }
      }
    }
  }
}

// Some daily draw takes the Q (the sorted pool's entry 41); it becomes a T.
TEST(DailyLetters, ADailyQBecomesT) {
  int withQ = 0;
  for (int day = 1; day <= 366; ++day) {
    const DailyLetters daily{Challenge::letters, day, 0};
    const Preset preset = dailyPreset(day, 0);
    LetterPools pools;
    const std::string drawn = drawDailyLetters(pools, preset, daily);
    if (drawn.find('Q') == std::string::npos) continue;
    ++withQ;
    std::string expected = drawn;
    std::replace(expected.begin(), expected.end(), 'Q', 'T');
    EXPECT_EQ(qRule(drawn, preset, true), expected) << day;
  }
  EXPECT_GT(withQ, 0) << "no day of the letters challenge draws the Q";
}

// The same day and round give every device the same letters before the shuffle.
TEST(DailyLetters, SameDayAndRoundSameLetters) {
  LetterPools a(PoolOrder::mixed), b(PoolOrder::sorted);
  const DailyLetters daily{Challenge::combo, 250, 4};
  EXPECT_EQ(drawDailyLetters(a, Preset::fiveFour, daily),
            drawDailyLetters(b, Preset::fiveFour, daily));
}

}  // namespace
}  // namespace quorvalle::letters
