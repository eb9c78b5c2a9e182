/*
 * Checks the texts handed to the statistics screen, from the single percentage formula up to the
 * whole ordered list. The formula is driven by a table of figure pairs, some at the ends of the
 * int32_t range. The list is then built from a profile loaded out of an empty store, where order
 * and wording are compared in full, and from a hand-filled shared state, where lines are looked up
 * by control name. The tests make their own state and share none, so they can run in any order.
 */
#include "boards/stats_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "core/profile.h"
#include "platform/preference_store.h"

namespace quorvalle::boards {
namespace {

using G = PercentageGuard;

// The text and the presence of the percentage are checked apart, since a computed 100% and a
// held-back one print the same line.
TEST(AgainstDeviceLine, TruncatesTowardZeroAndNeverDividesByZero) {
  // The extremes catch arithmetic done in 32 bits: kMax times 100 does not fit there, and even
  // kMin divided by -1 is one more than kMax.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t yours, devices;
    G guard;
    const char* line;
    bool divides;  // the guard let the percentage be computed
  } cases[] = {
      {45, 60, G::kDeviceNotZero, "% against device 75%", true},
      {50, 60, G::kDeviceNotZero, "% against device 83%", true},  // 83.33: truncated, not rounded
      {59, 60, G::kBothNotZero, "% against device 98%", true},
      {119, 60, G::kBothNotZero, "% against device 198%", true},
      {60, 60, G::kDeviceNotZero, "% against device 100%", true},
      // The guards differ for a player's 0: a percentage for letters, numbers, word mix only.
      {0, 10, G::kDeviceNotZero, "% against device 0%", true},
      {0, 10, G::kBothNotZero, "% against device 100%", false},
      // A device's 0 is never divided by, whatever the guard.
      {10, 0, G::kDeviceNotZero, "% against device 100%", false},
      {10, 0, G::kBothNotZero, "% against device 100%", false},
      {0, 0, G::kDeviceNotZero, "% against device 100%", false},
      // Figures past any real profile (the store is outside input): no overflow, no wrap.
      {kMax, 1, G::kBothNotZero, "% against device 214748364700%", true},
      {kMin, -1, G::kBothNotZero, "% against device 214748364800%", true},
      {kMax, kMax - 1, G::kDeviceNotZero, "% against device 100%", true},
      {-50, 60, G::kDeviceNotZero, "% against device -83%", true},  // toward zero, not down to -84
  };
  // One loop serves both guards. The message names the two figures, because the line number of a
  // failure is the same for all rows.
  for (const auto& c : cases) {
    const AgainstDevice a = againstDeviceLine(c.yours, c.devices, c.guard);
    EXPECT_EQ(a.line, c.line) << c.yours << " against " << c.devices;
    // 60 against 60 and 10 against 0 both read 100%, but the first must carry a value and the
    // second none.
    EXPECT_EQ(a.percent.has_value(), c.divides) << c.yours << " against " << c.devices;
  }
  // The number keeps the fraction that the text drops: 50 against 60 gives 83.33 here and "83%" in
  // the line.
  EXPECT_DOUBLE_EQ(*againstDeviceLine(50, 60, G::kDeviceNotZero).percent, 5000.0 / 60.0);
}

// Lets a test ask for a line by its control name. The map sorts by name and keeps the last of two
// lines with the same control, so order and duplicates have to be checked on the vector itself.
std::map<std::string, std::string> byControl(const std::vector<StatsLine>& lines) {
  std::map<std::string, std::string> m;
  for (const auto& l : lines) m[l.control] = l.text;
  return m;
}

// Loading from an empty store supplies the starting values, such as level 1, and leaves the
// compared figures at 0, so both kinds of guard hold back.
TEST(StatsLines, ANewProfileShowsEveryLineWithItsZeroAndEveryPercentageAtOneHundred) {
  MemoryPreferenceStore empty;
  core::SharedState s;
  core::getUserDefaults(s, empty);
  // A marker that the figures of a new profile cannot produce: if it is still -1 afterwards,
  // nothing was written through the pointer.
  double dpercentage = -1;
  const auto lines = statsLines(s, &dpercentage);
  EXPECT_EQ(dpercentage, -1);  // no guard let a percentage through

  // Without the count, a list with no line flagged as a percentage would skip the whole loop body
  // and pass.
  int percentages = 0;
  for (const auto& l : lines) {
    if (!l.percentage) continue;
    ++percentages;
    EXPECT_EQ(l.text, "% against device 100%") << l.control;
  }
  EXPECT_EQ(percentages, 7);  // letters, numbers, word mix, conundrum, combo, total, free play

  // Spacing is part of the contract. The two spaces in "Fastest Wordmix  0" enclose the place of
  // the word, as "Fastest Wordmix PAINTERS 12" shows once there is one.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Letters", "Letters Level 1"},
      {"lettersbadgetotal", "0"},
      {"longestWordSoFar", "Longest word so far "},
      {"letterScore", "Letter Score 0"},
      {"percentageAgainstDeviceLetters", "% against device 100%"},
      {"Numbers", "Numbers Level 1"},
      {"numbersbadgetotal", "0"},
      {"numberscore", "Number Score 0"},
      {"percentageAgainstDeviceNumbers", "% against device 100%"},
      {"numbersaveragescore", "Perfect calculations 0"},
      {"Wordmix", "Wordmix "},
      {"wordmixbadgetotal", "0"},
      {"fastestwordmixsolve", "Fastest Wordmix  0"},
      {"wordmixsolved", "Wordmix solved 0"},
      {"percentageAgainstDeviceWordmix", "% against device 100%"},
      {"Conundrum", "Conundrum Level 1"},
      {"conundrumbadgetotal", "0"},
      {"conundrumscore", "Conundrum Score 0"},
      {"conundrumsolved", "Conundrums solved 0"},
      {"percentageAgainstDeviceConundrum", "% against device 100%"},
      {"Combo", "Combo"},
      {"combobadgetotal", "0"},
      {"noOfPerfectScores", "Perfect combo scores 0"},
      {"bestComboMatchScore", "Best combo score 0"},
      {"percentageAgainstDeviceCombo", "% against device 100%"},
      {"totalbadgetotal", "0"},
      {"yourtotal", "Your total 0"},
      {"devicetotal", "Device total 0"},
      {"percentageagainstdevicetotal", "% against device 100%"},
      {"freeplayyourtotal", "Your free play total 0"},
      {"freeplaydevicetotal", "Device free play total 0"},
      {"percentageagainstdevicefreeplay", "% against device 100%"},
  };
  // Has to stop the test on a mismatch, because the loop below runs to lines.size() and indexes
  // expected with the same k.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t k = 0; k < lines.size(); ++k) {  // the screen sets them in this order
    // One side is a std::string, so this compares the characters and not two pointers.
    EXPECT_EQ(lines[k].control, expected[k].first);
    EXPECT_EQ(lines[k].text, expected[k].second) << expected[k].first;
  }
}

TEST(StatsLines, EachPercentageLineComparesItsOwnFiguresWithItsOwnGuard) {
  // Each line gets figures no other line has, so a line reading the wrong field shows it.
  core::SharedState s;
  // 45 * 100 / 60 is exactly 75, so this row involves no truncation.
  s.yourLetterScore = 45, s.deviceLetterScore = 60;           // 75
  s.yourNumberScore = 0, s.deviceNumberScore = 30;            // a player's 0 counts here: 0
  // Word mix compares puzzles solved with puzzles not solved, not two scores: 7 * 100 / 2 = 350.
  s.wordmixSolved = 7, s.wordmixNotSolved = 2;                // 350
  s.yourConundrumScore = 0, s.deviceConundrumScore = 40;      // a player's 0 does not: 100
  // 5000 / 60 is 83.33, cut to 83.
  s.yourTotalComboScore = 50, s.deviceTotalComboScore = 60;   // 83
  s.yourTotalScore = 33, s.deviceTotalScore = 99;             // 33
  // The free play line comes after the overall one, so holding it back is what leaves the overall
  // figure in dpercentage.
  s.freePlayYourTotalScore = 5, s.freePlayDeviceTotalScore = 0;  // the device's 0: 100
  s.longestWordSoFar = "EXPIATING";
  s.wordmixFastestWord = "PAINTERS", s.wordmixFastestTime = 12;
  s.letterLevel = 3, s.letterBadges = 6, s.totalBadges = 6, s.noOfPerfectScores = 2;
  double dpercentage = 0;
  // at() throws for a control that is not in the map, so a renamed control fails the test instead
  // of comparing with an empty text.
  const auto m = byControl(statsLines(s, &dpercentage));
  EXPECT_EQ(m.at("percentageAgainstDeviceLetters"), "% against device 75%");
  EXPECT_EQ(m.at("percentageAgainstDeviceNumbers"), "% against device 0%");
  EXPECT_EQ(m.at("percentageAgainstDeviceWordmix"), "% against device 350%");
  EXPECT_EQ(m.at("percentageAgainstDeviceConundrum"), "% against device 100%");
  EXPECT_EQ(m.at("percentageAgainstDeviceCombo"), "% against device 83%");
  EXPECT_EQ(m.at("percentageagainstdevicetotal"), "% against device 33%");
  EXPECT_EQ(m.at("percentageagainstdevicefreeplay"), "% against device 100%");
  // The unrounded 33.33 is expected, although the line itself reads 33%.
  EXPECT_DOUBLE_EQ(dpercentage, 100.0 * 33 / 99);  // the overall line was the last one computed

  EXPECT_EQ(m.at("Letters"), "Letters Level 3");
  EXPECT_EQ(m.at("lettersbadgetotal"), "6");
  EXPECT_EQ(m.at("longestWordSoFar"), "Longest word so far EXPIATING");
  EXPECT_EQ(m.at("letterScore"), "Letter Score 45");
  EXPECT_EQ(m.at("fastestwordmixsolve"), "Fastest Wordmix PAINTERS 12");
  EXPECT_EQ(m.at("wordmixsolved"), "Wordmix solved 7");
  EXPECT_EQ(m.at("noOfPerfectScores"), "Perfect combo scores 2");
  EXPECT_EQ(m.at("yourtotal"), "Your total 33");
  EXPECT_EQ(m.at("devicetotal"), "Device total 99");
}

// Three different levels, so two swapped fields would show. The spaces around the line breaks
// belong to the text, and no break follows the last level.
TEST(StatsLines, LevelPanelListsTheThreeLevels) {
  core::SharedState s;
  s.letterLevel = 2, s.numberLevel = 4, s.conundrumLevel = 5;
  EXPECT_EQ(levelsText(s), " Current Letter Level 2 \n Current Number Level 4 \n Current Conundrum Level 5");
}

}  // namespace
}  // namespace quorvalle::boards
