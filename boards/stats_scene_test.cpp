/*
 * Plays the statistics screen on a whole test device, by pressing buttons and reading texts,
 * panels and stored values. A test that needs a profile writes it to the preferences before
 * booting, so that it is there when the menu loads it, and then reaches the screen through
 * openStats. A scene change needs frames to run before its result can be checked.
 */
#include "boards/stats_scene.h"

#include <gtest/gtest.h>

#include "boards/testing/boards_test_device.h"
#include "engine/scene.h"

namespace quorvalle::boards {
namespace {

using boards::testing::BoardsTestDevice;

// From the menu's Statistics button, as the player gets there.
void openStats(BoardsTestDevice& g) {
  g.press("okLevelButton");
  g.press("statsButton");
  g.driver().frames(2);  // loaded at the frame's end, then started
  // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the
  // calling test carries on.
  ASSERT_TRUE(g.device().scenes().find("stats"));
}

TEST(StatsScene, ShowsTheStoredProfileAndTheLevelAndBadgesPanels) {
  BoardsTestDevice g;
  g.prefs->setInt("letterLevel", 3);
  g.prefs->setInt("yourLetterScore", 45);
  g.prefs->setInt("deviceLetterScore", 60);
  g.prefs->setInt("yourConundrumScore", 0);
  g.prefs->setInt("deviceConundrumScore", 40);
  g.prefs->setInt("letterBadges", 6);
  g.prefs->setInt("comboBadges", 5);
  g.prefs->setString("longestWordSoFar", "EXPIATING");
  ASSERT_TRUE(g.boot());
  openStats(g);
  EXPECT_EQ(g.text("Letters"), "Letters Level 3");
  EXPECT_EQ(g.text("lettersbadgetotal"), "6");
  // No total is stored above; 11 is the 6 letter badges plus the 5 combo badges.
  EXPECT_EQ(g.text("totalbadgetotal"), "11");
  EXPECT_EQ(g.text("longestWordSoFar"), "Longest word so far EXPIATING");
  EXPECT_EQ(g.text("percentageAgainstDeviceLetters"), "% against device 75%");
  EXPECT_EQ(g.text("percentageAgainstDeviceConundrum"), "% against device 100%");
  // The letters line divides 45 by 60, giving 75. The conundrum line, with 0 against 40, shows its
  // 100% without dividing, so it does not replace the value kept here.
  EXPECT_DOUBLE_EQ(g.device().scenes().find("stats")->script<StatsScene>()->dpercentage, 75.0);
  EXPECT_FALSE(g.visible("resetAlert"));
  EXPECT_FALSE(g.visible("badgesinfoimage"));
  EXPECT_FALSE(g.visible("levelInfoAlert"));

  g.press("levelInfoButton");
  EXPECT_TRUE(g.visible("levelInfoAlert"));
  // Only the letter level was stored; the other two show the level a new profile starts with, 1.
  EXPECT_EQ(g.text("levels"), " Current Letter Level 3 \n Current Number Level 1 \n Current Conundrum Level 1");
  g.press("okLevelButton");
  EXPECT_FALSE(g.visible("levelInfoAlert"));
  g.press("infoButton");
  EXPECT_TRUE(g.visible("badgesinfoimage"));
  g.press("badgesOkButton");
  EXPECT_FALSE(g.visible("badgesinfoimage"));
}

TEST(StatsScene, ConfirmedResetClearsTheStatisticsAndTheMenuLoadsThemCleared) {
  BoardsTestDevice g;
  g.prefs->setInt("letterLevel", 4);
  g.prefs->setInt("numberLevel", 2);
  g.prefs->setInt("conundrumLevel", 5);
  g.prefs->setInt("yourScore", 310);
  g.prefs->setInt("computerScore", 290);
  g.prefs->setInt("freePlayYourScore", 80);
  g.prefs->setInt("freePlayComputerScore", 95);
  g.prefs->setInt("noOfPerfectScores", 2);
  g.prefs->setInt("totalCoins", 140);
  ASSERT_TRUE(g.boot());
  openStats(g);
  // 310 / 290 is about 1.069, so the percentage is cut to 106, not rounded to 107.
  EXPECT_EQ(g.text("percentageagainstdevicetotal"), "% against device 106%");

  // "No" closes the question and changes nothing.
  g.press("resetScoresButton");
  EXPECT_TRUE(g.visible("resetAlert"));
  g.press("noButton");
  EXPECT_FALSE(g.visible("resetAlert"));
  EXPECT_EQ(g.prefs->getInt("yourScore", 0), 310);

  g.press("resetScoresButton");
  g.press("resetButton");
  EXPECT_FALSE(g.visible("resetAlert"));
  EXPECT_EQ(g.text("Letters"), "Letters Level 1");
  EXPECT_EQ(g.text("yourtotal"), "Your total 0");
  // Both totals are now 0, and the line shows 100% where a division would have no result.
  EXPECT_EQ(g.text("percentageagainstdevicetotal"), "% against device 100%");
  EXPECT_EQ(g.text("noOfPerfectScores"), "Perfect combo scores 2");

  g.press("backButton");
  g.driver().frames(3);
  ASSERT_TRUE(g.device().scenes().find("menu"));
  // Read after the return to the menu, which loads the profile again: the zeros show that the
  // reset reached the store and not just the state the statistics screen was using.
  auto& s = g.state();
  EXPECT_EQ(s.yourTotalScore, 0);
  EXPECT_EQ(s.deviceTotalScore, 0);
  EXPECT_EQ(s.freePlayYourTotalScore, 0);
  EXPECT_EQ(s.freePlayDeviceTotalScore, 0);
  EXPECT_EQ(s.letterLevel, 1);
  EXPECT_EQ(s.numberLevel, 1);
  EXPECT_EQ(s.conundrumLevel, 1);
  EXPECT_EQ(s.totalCoins, 140);
  EXPECT_EQ(g.text("coinsText"), "140");
}

TEST(StatsScene, PerLevelResetsClearTheScoresButNotTheLevelOrBadges) {
  struct Case {
    const char* button;
    const char* levelKey;
    const char* yourKey;
    const char* deviceKey;
    const char* levelLine;
    const char* levelText;
    const char* scoreLine;
    const char* scoreText;
  } cases[] = {
      {"resetLettersButton", "letterLevel", "yourLetterScore", "deviceLetterScore", "Letters", "Letters Level 3",
       "letterScore", "Letter Score 0"},
      {"resetNumbersButton", "numberLevel", "yourNumberScore", "deviceNumberScore", "Numbers", "Numbers Level 3",
       "numberscore", "Number Score 0"},
      {"resetConundrumButton", "conundrumLevel", "yourConundrumScore", "deviceConundrumScore", "Conundrum",
       "Conundrum Level 3", "conundrumscore", "Conundrum Score 0"},
  };
  // A new device for each button, so every case starts from its own stored profile.
  for (const auto& c : cases) {
    BoardsTestDevice g;
    g.prefs->setInt(c.levelKey, 3);
    g.prefs->setInt(c.yourKey, 150);
    g.prefs->setInt(c.deviceKey, 120);
    g.prefs->setInt("letterBadges", 7);
    ASSERT_TRUE(g.boot());
    openStats(g);
    g.press(c.button);
    // The -1 fallback makes a removed key fail: the scores must be stored as 0, not erased.
    EXPECT_EQ(g.prefs->getInt(c.yourKey, -1), 0) << c.button;
    EXPECT_EQ(g.prefs->getInt(c.deviceKey, -1), 0) << c.button;
    EXPECT_EQ(g.prefs->getInt(c.levelKey, -1), 3) << c.button;
    EXPECT_EQ(g.text(c.levelLine), c.levelText);
    EXPECT_EQ(g.text(c.scoreLine), c.scoreText);
    EXPECT_EQ(g.text("lettersbadgetotal"), "7");
  }
}

TEST(StatsScene, BoardsButtonLeavesOnlyWhenTheServicesAreReachable) {
  BoardsTestDevice g;
  ASSERT_TRUE(g.boot());
  openStats(g);
  g.online->setStatus(ReadinessStatus::kUnreachable);
  g.press("leaderboardsButton");
  // A scene load takes effect at the end of a frame, so one has to run before the checks; without
  // it they could pass even if the press had asked for the boards.
  g.driver().frames(1);
  EXPECT_FALSE(g.log->contains("leaderboards"));
  EXPECT_TRUE(g.device().scenes().find("stats"));

  g.online->setStatus(ReadinessStatus::kAvailable);
  g.press("leaderboardsButton");
  g.driver().frames(2);
  EXPECT_TRUE(g.device().scenes().find("leaderboards"));
  // Loading the boards replaces the statistics scene, it does not open on top of it.
  EXPECT_FALSE(g.device().scenes().find("stats"));
}

}  // namespace
}  // namespace quorvalle::boards
