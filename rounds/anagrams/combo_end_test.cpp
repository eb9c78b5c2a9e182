/*
 * Checks the combo-end rules by calling the value functions directly, with no scene or shared
 * state. Inputs sit at the edges where a rule changes: zero sums, totals near the largest int, and
 * badge totals on both sides of a limit. Live, free-play and device matches are compared because
 * they treat points and percentage differently.
 */
#include "rounds/anagrams/combo_end.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvalle::anagrams {
namespace {

TEST(ComboScoreDialog, TextsAndPercentage) {
  ComboDialogInputs in;
  in.yourComboScore = 90;
  in.deviceComboScore = 0;
  in.yourTotalComboScore = 90;  // the first finished match, the device at 0 throughout
  in.deviceTotalComboScore = 0;
  ComboDialog d = comboScoreDialog(in);
  EXPECT_EQ(d.text, "Your Combo Match is over.\n Your score : 90\n Device score : 0");
  EXPECT_EQ(d.percentageLine, "\n Your current combo percentage against device is 100%");

  // 200 × 100 / 300 is 66.67, so the expected 66% shows that the label cuts the fraction instead
  // of rounding up.
  in.yourTotalComboScore = 200;
  in.deviceTotalComboScore = 300;
  EXPECT_EQ(comboScoreDialog(in).percentageLine,
            "\n Your current combo percentage against device is 66%");

  // The lifetime sums are still 200 and 300, so the empty line comes from the play mode and not
  // from missing sums.
  in.play = core::Play::freePlay;
  d = comboScoreDialog(in);
  EXPECT_EQ(d.percentageLine, "");
  EXPECT_EQ(d.text, "Your Combo Match is over.\n Your score : 90\n Device score : 0");
}

TEST(ComboScoreDialog, LiveMatchAddsTheConundrumOnce) {
  ComboDialogInputs in;
  in.play = core::Play::liveMatch;
  in.yourComboScore = 80;
  in.deviceComboScore = 70;
  in.yourScore = 10;
  in.opponentScore = 0;
  const ComboDialog d = comboScoreDialog(in);
  // 80 + 10 gives 90 and 70 + 0 stays 70; the text must show these sums, not the totals passed in.
  EXPECT_EQ(d.yourComboScore, 90);
  EXPECT_EQ(d.deviceComboScore, 70);
  EXPECT_EQ(d.text, "Your Combo Match is over.\n Your score : 90\n Opponent score : 70");
  EXPECT_EQ(d.percentageLine, "");
}

// A live combo's totals took a partner's points unbounded: a total near an int's end wrapped round
// (undefined behaviour). They now hold there, at the next round and at the combo's end.
TEST(ComboTotals, APartnersPointsNeverWrapTheComboTotalsRound) {
  constexpr int most = std::numeric_limits<int>::max();
  // Your total has room for 4 of the 10 points, and the other side has none left for its 18; both
  // must end at the limit.
  const NextRound next = nextComboRound(3, most - 4, most, /*liveMatch=*/true, 10, 18);
  EXPECT_EQ(next.comboRound, 4);
  EXPECT_EQ(next.yourComboScore, most);
  EXPECT_EQ(next.deviceComboScore, most);
  ComboDialogInputs in;
  in.play = core::Play::liveMatch;
  in.yourComboScore = most;
  in.deviceComboScore = most - 1;
  in.yourScore = in.opponentScore = 10;
  const ComboDialog d = comboScoreDialog(in);
  EXPECT_EQ(d.yourComboScore, most);
  EXPECT_EQ(d.deviceComboScore, most);
}

TEST(ComboBadgesRule, ByTheFinalTotal) {
  struct Case {
    int score;
    ComboBadges badges;
  };
  // 141 guards the exact match on 140, and the pair 71 and 70 fixes the limit as strictly above
  // 70.
  const Case cases[] = {{140, ComboBadges::perfect}, {141, ComboBadges::over70},
                        {71, ComboBadges::over70},   {70, ComboBadges::none},
                        {0, ComboBadges::none}};
  for (const Case& c : cases) EXPECT_EQ(comboBadgesFor(c.score), c.badges) << c.score;
  EXPECT_EQ(comboBadgeCount(ComboBadges::perfect), 5);
  EXPECT_EQ(comboBadgeCount(ComboBadges::over70), 3);
}

TEST(ComboClose, ADailyChallengeOpensTheResultsWithAThirtySecondClock) {
  core::PlayMode daily = core::PlayMode::of(Challenge::combo);
  daily.comboMatch = true;
  daily.comboRound = 10;
  ComboClose close = closeComboScore(daily);
  EXPECT_FALSE(close.mode.comboMatch);
  EXPECT_EQ(close.mode.comboRound, 0);
  EXPECT_EQ(close.mode.dailyChallenge(), Challenge::combo);  // the results scene ends it
  EXPECT_TRUE(close.toResults);
  EXPECT_EQ(close.timeLimit, 30);
  EXPECT_TRUE(close.deviceComboScoreReset);
  core::PlayMode free = core::PlayMode::of(core::Play::freePlay);
  free.comboMatch = true;
  free.comboRound = 10;
  close = closeComboScore(free);
  EXPECT_FALSE(close.toResults);
  EXPECT_FALSE(close.timeLimit);
  EXPECT_FALSE(close.levelPanelShown);
}

TEST(ComboHandOver, NextRound) {
  // The 5 points are passed but must not be added: against the device, 40 already holds them.
  const NextRound againstDevice = nextComboRound(3, 40, 30, false, 5, 0);
  EXPECT_EQ(againstDevice.comboRound, 4);
  EXPECT_EQ(againstDevice.yourComboScore, 40);
  const NextRound live = nextComboRound(7, 40, 30, true, 10, 0);
  EXPECT_EQ(live.comboRound, 8);
  EXPECT_EQ(live.yourComboScore, 50);
  EXPECT_EQ(live.deviceComboScore, 30);
}

}  // namespace
}  // namespace quorvalle::anagrams
