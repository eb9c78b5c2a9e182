/*
 * Checks the scoring of a numbers round from its parts up to the whole. The first tests call the
 * scoring of the player's answer, the device's choice and the percentage directly. The later ones
 * build a full input with round() and read the outcome of scoreNumbersRound, or call checkLevels
 * on progress that it changes in place. Nearly every target is 500, so a distance can be read
 * straight off a total, and draws are stubbed so that the device's choices repeat.
 */
#include "rounds/numbers/numbers_scoring.h"

#include <gtest/gtest.h>

namespace quorvalle::numbers {
namespace {

// ADD_FAILURE does not stop the test, so the lambda still returns a number and the later
// expectations run.
const rounds::RangeDraw kNoDraw = [](int, int) -> int { ADD_FAILURE() << "unexpected draw"; return 0; };
// Ignores the range it is asked for, so tests using it fix the outcome of a draw but do not check
// its bounds.
rounds::RangeDraw always(int value) { return [value](int, int) { return value; }; }

TEST(NumbersScoring, PlayerAnswerTable) {
  // In the first row both distances, 5 and 2, score 7, so only the panel shows which was taken.
  // The 490 and 489 rows mark the edge: 10 away scores 5, 11 away scores 0.
  const struct {
    std::optional<long long> answer; int away; int score; const char* panel;
  } cases[] = {
      {505, 2, 7, "saved\n  : 7"},            // the saved 502 is nearer
      {500, kNothingSaved, 10, "calc\n : 500 : 10"},
      {490, kNothingSaved, 5, "calc\n : 490 : 5"},
      {489, kNothingSaved, 0, "calc\n : 489 : 0"},
      {489, 8, 5, "saved : 5"},
      {std::nullopt, 4, 7, "saved : 7"},
      {std::nullopt, kNothingSaved, 0, "No Calculation"},
      {503, 3, 7, "calc\n : 503 : 7"},         // equally near: the answer stays
  };
  for (const auto& c : cases) {
    const YourAnswer you = scoreYourAnswer(500, c.answer, c.away, "calc", "saved");
    EXPECT_EQ(you.yourScore, c.score);
    EXPECT_EQ(you.panel, c.panel);
  }
  EXPECT_FALSE(scoreYourAnswer(500, 500, 11, "c", "s").notSolved);
  // 510 is nearer than the saved 11 but not exact, and still counts as not solved.
  EXPECT_TRUE(scoreYourAnswer(500, 510, 11, "c", "s").notSolved);
}

// Each entry has its own text, so a test can tell from the calculation which one was taken.
CalculationSearchResult searchWith(int bestTotal) {
  CalculationSearchResult r;
  r.bestResult = "best";
  r.bestTotal = bestTotal;
  r.lengths[0] = {"five", 495, 5};
  r.lengths[1] = {"seven", 503, 7};
  r.lengths[2] = {"ten", 500, 10};
  return r;
}

TEST(NumbersScoring, DeviceBestCountsOnlyWithinNine) {
  EXPECT_EQ(setDeviceScore(searchWith(510), 500, 1, 10, kNoDraw).panel, "No Calculation");
  const DeviceAnswer d = setDeviceScore(searchWith(509), 500, 5, 10, kNoDraw);
  EXPECT_EQ(d.deviceScore, 5);
  EXPECT_EQ(d.panel, "best\n : 509 : 5");
  // A target of 5 lies within nine of a total of 0, so this shows that an empty result gives no
  // calculation even for a small target.
  EXPECT_EQ(setDeviceScore(CalculationSearchResult{}, 5, 5, 0, kNoDraw).panel, "No Calculation");
}

TEST(NumbersScoring, HandicapTable) {
  // The same draw means different things by level: against a 10, a draw of 2 takes "five" at level
  // 1 and "seven" at level 4.
  const struct { int level, yourScore, draw; const char* calculation; } cases[] = {
      {1, 10, 2, "five"}, {1, 7, 3, "seven"}, {1, 10, 5, "ten"}, {1, 0, 0, "five"},
      {1, 0, 1, "seven"}, {1, 5, 2, "best"}, {2, 10, 5, "best"}, {2, 10, 4, "ten"},
      {2, 0, 1, "seven"}, {3, 10, 1, "best"}, {3, 10, 3, "seven"}, {4, 10, 0, "five"},
      {4, 10, 1, "best"}, {4, 10, 2, "seven"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(setDeviceScore(searchWith(501), 500, c.level, c.yourScore, always(c.draw)).calculation,
              c.calculation) << c.level << " " << c.yourScore << " " << c.draw;
  // Level 4 against a 5 or 0 and level 5 always: the best, no draw.
  EXPECT_EQ(setDeviceScore(searchWith(501), 500, 4, 5, kNoDraw).calculation, "best");
  EXPECT_EQ(setDeviceScore(searchWith(501), 500, 5, 10, kNoDraw).calculation, "best");
  // A taken calculation 10 away scores 5.
  CalculationSearchResult far = searchWith(501);
  // As the best total, 510 would show no calculation; taken from the lengths it scores.
  far.lengths[0] = {"far", 510, 5};
  EXPECT_EQ(setDeviceScore(far, 500, 1, 10, always(0)).deviceScore, 5);
}

TEST(NumbersScoring, Percentage) {
  EXPECT_EQ(numbersPercentage(0, 10), 0);
  EXPECT_EQ(numbersPercentage(10, 0), 100);
  EXPECT_EQ(numbersPercentage(0, 0), 100);
  // 200 / 3 is 66.67, so the fraction is cut off, not rounded up to 67.
  EXPECT_EQ(percentageLabel(numbersPercentage(2, 3)), "66%");
}

// Level 5 takes the best without a draw, so kNoDraw fits and deviceBest alone sets what the device
// can score.
NumbersRoundInputs round(const core::PlayMode& mode, std::optional<long long> answer, int deviceBest) {
  NumbersRoundInputs in;
  in.mode = mode;
  in.target = 500;
  in.answer = answer;
  in.calculationLine = "calc";
  in.search = searchWith(deviceBest);
  in.draw = kNoDraw;
  in.progress.numberLevel = 5;
  return in;
}

TEST(NumbersScoring, FreePlayTouchesNoStreakBadgesOrLevels) {
  // The same 10 against 7 from a streak of 2 earns a badge and a streak notice in the default
  // mode.
  NumbersRoundInputs in = round(core::PlayMode::of(core::Play::freePlay), 500, 505);
  in.progress.streak = 2;
  const NumbersRoundOutcome out = scoreNumbersRound(in);
  EXPECT_EQ(out.progress.streak, 2);
  EXPECT_FALSE(out.badge);
  EXPECT_EQ(out.levelCheck, LevelCheckMoment::none);
  EXPECT_EQ(out.progress.freePlayYourTotalScore, 10);
  EXPECT_EQ(out.progress.freePlayDeviceTotalScore, 7);
}

TEST(NumbersScoring, LossResetsStreakAndChecksLevels) {
  // 492 is 8 away and scores 5 against the device's 10; it counts as not solved although it
  // scored.
  NumbersRoundInputs in = round(core::PlayMode{}, 492, 500);
  in.progress.streak = 4;
  const NumbersRoundOutcome out = scoreNumbersRound(in);
  EXPECT_EQ(out.result, rounds::RoundResult::loss);
  EXPECT_EQ(out.progress.streak, 0);
  EXPECT_EQ(out.levelCheck, LevelCheckMoment::atOnce);
  EXPECT_EQ(out.progress.numbersNotSolved, 1);
  EXPECT_EQ(out.progress.numbersSolved, 0);
}

TEST(NumbersScoring, PerfectWinEarnsABadgeAndTheStreakStep) {
  NumbersRoundInputs in = round(core::PlayMode{}, 500, 505);
  in.progress.streak = 2;
  const NumbersRoundOutcome out = scoreNumbersRound(in);
  EXPECT_TRUE(out.badge);
  EXPECT_EQ(out.progress.numbersSolved, 1);
  EXPECT_EQ(out.progress.numberBadges, 1);
  EXPECT_EQ(out.streak.event, rounds::StreakEvent::notice);
  EXPECT_EQ(out.levelCheck, LevelCheckMoment::afterStreakNotice);
}

TEST(NumbersScoring, DailyWinPaysTwoCoins) {
  // 503 scores 7 and 509 scores 5, so this is a win without an exact answer.
  NumbersRoundInputs in = round(core::PlayMode::of(Challenge::supremeNumbers), 503, 509);
  in.networkReachable = true;
  in.dayOfYear = 77;
  const NumbersRoundOutcome out = scoreNumbersRound(in);
  EXPECT_EQ(out.coinsAtOnce, 2);
  EXPECT_EQ(out.progress.totalCoins, 2);
  EXPECT_EQ(out.progress.streak, 0);
  EXPECT_TRUE(out.postsResult);
  EXPECT_EQ(out.progress.lastPlayedSupremeNumberChallenge, 77);
}

TEST(NumbersScoring, LevelUpAndHallOfFame) {
  NumbersProgress p;
  p.numberLevel = 4;
  p.yourNumberScore = 200;
  p.deviceNumberScore = 150;
  p.dpercentage = numbersPercentage(200, 150);
  NumbersLevelCheck c = checkLevels(p, true, false);
  EXPECT_EQ(c.levelUp, 5);
  EXPECT_EQ(p.yourNumberScore, 0);
  EXPECT_FALSE(c.hallOfFameDue);
  // The level-up put the score back to 0, so it is raised again before the check that makes the
  // hall of fame due.
  p.yourNumberScore = 210;
  c = checkLevels(p, true, false);
  EXPECT_TRUE(c.hallOfFameDue);
  EXPECT_TRUE(p.numbersHallOfFameReached);
  EXPECT_EQ(checkLevels(p, true, true).hallOfFameText, HallOfFameText::tryOtherPuzzle);
}

TEST(NumbersScoring, LiveMatchOnlyAddsTheGameScore) {
  // A device best of 505 scores 7 in free play; here the device's answer stays at its default.
  NumbersRoundInputs in = round(core::PlayMode::of(core::Play::liveMatch), 500, 505);
  const NumbersRoundOutcome out = scoreNumbersRound(in);
  EXPECT_EQ(out.progress.yourGameScore, 10);
  EXPECT_EQ(out.device, DeviceAnswer{});
}

}  // namespace
}  // namespace quorvalle::numbers
