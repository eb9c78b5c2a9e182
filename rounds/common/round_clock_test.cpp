/*
 * Checks the three lookups at their edges: which setting wins for the animation, truncation below
 * one second, and the round numbers just outside the combo schedule.
 */
#include "rounds/common/round_clock.h"

#include <gtest/gtest.h>

namespace quorvalle::rounds {
namespace {

TEST(RoundClock, AnimationByModeAndTheTruncatedLabel) {
  EXPECT_EQ(clockAnimation(false, false, "30"), "clockAnimation");
  EXPECT_EQ(clockAnimation(false, true, "15"), "clockAnimation");  // "no limit" only counts in free play
  EXPECT_EQ(clockAnimation(true, false, "60"), "clockAnimation60");
  EXPECT_EQ(clockAnimation(true, false, "180"), "clockAnimation180");
  EXPECT_EQ(clockAnimation(true, true, "180"), std::nullopt);
  EXPECT_EQ(timerLabel(29.7), "29");
  EXPECT_EQ(timerLabel(1.0), "1");
  // Truncation makes the label read 0 while 0.4 seconds are still left, so "0" does not mean the
  // time is up.
  EXPECT_EQ(timerLabel(0.4), "0");
}

TEST(ComboSchedule, LettersPlaysRoundsZeroOneFourFiveAndEight) {
  const char* expected[] = {"letters", "letters", "numbers", "wordmix", "letters", "letters",
                            "numbers", "wordmix", "letters", "numbers", "conundrum"};
  // Streaming the round number makes a failure name the schedule entry that differs.
  for (int r = 0; r < 11; ++r) EXPECT_EQ(comboRoundScene(r), expected[r]) << r;
  EXPECT_EQ(comboRoundScene(11), "");
  EXPECT_EQ(comboRoundScene(-1), "");
}

}  // namespace
}  // namespace quorvalle::rounds
