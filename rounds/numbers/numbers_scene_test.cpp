#include "rounds/numbers/numbers_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/scene.h"
#include "rounds/common/testing/recording_round_posts.h"
#include "rounds/testing/round_scene_test.h"

namespace quorvalle::numbers {
namespace {

using rounds::testing::RoundTestDevice;
using rounds::testing::TestDeviceOptions;
using ::testing::HasSubstr;

// A game on the numbers scene, reached from the menu as a player would, with a name chosen.
class NumbersRound : public rounds::testing::RoundSceneTest<NumbersScene> {
 protected:
  NumbersRound() : RoundSceneTest({"numbers", "numbersButton", kRoundNumbers}, seeded(7)) {}
  static TestDeviceOptions seeded(uint64_t seed) {
    TestDeviceOptions o;
    o.seed = seed;
    return o;
  }

  // The tile that shows `number` and can be pressed.
  std::string tileWith(int number) {
    for (int i = 0; i < kRoundNumbers; ++i) {
      const std::string tile = "answer" + std::to_string(i);
      if (g.text(tile) == std::to_string(number) && pressable(tile)) return tile;
    }
    ADD_FAILURE() << "no free tile shows " << number;
    return "answer0";
  }

  void startRound(const char* preset = "twofour") {
    g.press(preset);
    g.driver().advance(revealSeconds());
  }
};

TEST_F(NumbersRound, AWholeSeededRoundAgainstTheDeviceThenPlayAgain) {
  openRound();
  EXPECT_TRUE(g.visible("zerosix"));
  EXPECT_FALSE(g.visible("place"));
  g.press("twofour");
  // Seed 7: two large and four small numbers, and the target.
  EXPECT_EQ(scene()->numberDraw().pickedNumbers, (PickedNumbers{75, 25, 7, 9, 8, 10}));
  EXPECT_EQ(g.text("targetText"), "599");
  EXPECT_FALSE(g.visible("twofour"));
  EXPECT_FALSE(pressable("submit"));  // not before the sixth tile

  g.driver().advance(0.2);  // the first tile only
  EXPECT_EQ(look("answer0"), kBlue);
  EXPECT_EQ(look("answer1"), kWhite);
  EXPECT_FALSE(pressable("answer0"));
  g.driver().advance(2.2);  // five tiles
  EXPECT_EQ(look("answer4"), kBlue);
  EXPECT_EQ(look("answer5"), kWhite);
  g.driver().advance(0.2);  // the sixth, and the clock
  EXPECT_TRUE(scene()->gameStarted());
  EXPECT_EQ(g.text("Timer"), "29");
  for (const char* b : {"submit", "backspace", "clear", "answer0", "place0"})
    EXPECT_TRUE(pressable(b)) << b;
  EXPECT_FALSE(pressable("place1"));  // a sign only after a number
  scene()->waitForDeviceSearch();

  // 75 * 8 is one away: it may be logged; then - (10 - 9) reaches the target.
  g.press(tileWith(75));
  g.press("place3");
  g.press(tileWith(8));
  EXPECT_EQ(g.text("answer"), "600");
  EXPECT_TRUE(g.visible("logCalculateButton"));
  EXPECT_FALSE(pressable("answer1"));  // a number only after a sign
  g.press("place2");
  g.press("place0");
  g.press(tileWith(10));
  EXPECT_TRUE(pressable("place5"));
  EXPECT_FALSE(g.visible("partCalculateButton"));  // a bracket is open: nothing is evaluated
  g.press("place2");
  g.press(tileWith(9));
  g.press("place5");
  EXPECT_EQ(g.text("calculations"), "75*8-(10-9)");
  EXPECT_EQ(g.text("answer"), "599");
  EXPECT_FALSE(g.visible("logCalculateButton"));  // the target itself is never logged

  g.press("submit");
  EXPECT_FALSE(scene()->gameStarted());
  EXPECT_EQ(g.text("yourcalculation"), "75*8-(10-9)\n : 599 : 10");
  EXPECT_EQ(g.text("devicecalculation"), "25+(7*(10+(9*8)))\n : 599 : 10");
  EXPECT_EQ(g.text("yourscore"), "Your Numbers \n Total 10");
  EXPECT_EQ(g.text("devicescore"), "Device Numbers \n Total 10");
  EXPECT_EQ(g.text("percentageText"), "100%");
  EXPECT_EQ(g.prefs->getInt("yourNumberScore", -1), 10);
  EXPECT_EQ(g.prefs->getInt("deviceNumberScore", -1), 10);
  EXPECT_EQ(g.prefs->getInt("yourScore", -1), 10);  // the four totals
  EXPECT_EQ(g.prefs->getInt("numbersSolved", -1), 1);
  EXPECT_EQ(g.prefs->getInt("numberBadges", -1), 1);
  EXPECT_EQ(g.text("badgeText"), kBadgeNoticeText);
  EXPECT_EQ(g.state().streak, 0);  // a draw
  EXPECT_FALSE(g.visible("place"));
  EXPECT_TRUE(g.visible("playAgain"));
  g.press("badgeOk");

  g.press("showNumbers");
  EXPECT_TRUE(g.visible("bestCalculation"));
  EXPECT_EQ(g.text("bestCalculation"), "25+(7*(10+(9*8))) : 599 : 10");
  EXPECT_FALSE(pressable("answer0"));
  // Your calculation steps down from the tiles' row into the device's answer's place.
  const auto* yours = g.driver().find("yourcalculation");
  EXPECT_TRUE(yours->activeInHierarchy());
  EXPECT_FALSE(g.visible("devicecalculation"));
  EXPECT_EQ(yours->rect, g.driver().find("devicecalculation")->rect);
  g.press("hideNumbers");
  EXPECT_TRUE(g.visible("yourcalculation"));
  EXPECT_TRUE(g.visible("devicecalculation"));
  EXPECT_NE(yours->rect, g.driver().find("devicecalculation")->rect);

  g.press("playAgain");
  EXPECT_TRUE(g.visible("zerosix"));
  EXPECT_TRUE(g.visible("pickMyOwnButton"));
  EXPECT_FALSE(g.visible("yourcalculation"));
  EXPECT_FALSE(g.visible("place"));
  EXPECT_EQ(g.text("level"), "level 1");
  startRound("fourtwo");
  EXPECT_TRUE(scene()->gameStarted());
  EXPECT_EQ(g.text("answer0"), "100");
  EXPECT_EQ(g.text("calculations"), "");
}

// The post button: a scored round against the device offers its game and the button shows; the
// first press on the profile tells about posted games, stores that it did, hides the button and
// posts once; on a later round the press posts without the notice.
TEST_F(NumbersRound, ThePostButtonPostsTheRoundsGameAndTellsAboutPostedGamesOnce) {
  openRound();
  EXPECT_FALSE(g.visible("postButton"));
  for (int round = 0; round < 2; ++round) {
    startRound();
    scene()->waitForDeviceSearch();
    g.press("answer0");
    g.press("submit");
    if (g.visible("badgeNotice")) g.press("badgeOk");
    ASSERT_TRUE(g.visible("postButton")) << "round " << round;
    ASSERT_TRUE(g.posts->lastGamePost);
    EXPECT_EQ(g.posts->lastGamePost->game, Game::numbers);
    EXPECT_EQ(g.posts->lastGamePost->tiles.size(), 7u);  // six numbers and the target
    postThenPlayAgain(round, "postNumberGameAlertShown", {"intersting numbers", "by clicking on played games."});
  }
}

// Looking back at the numbers after posting brought the post button back, and the same game could
// be posted a second time. The review hides the button; coming back shows it only while unposted.
TEST_F(NumbersRound, LookingBackAtTheNumbersNeverOffersAPostedGameAgain) {
  openRound();
  startRound();
  scene()->waitForDeviceSearch();
  g.press("answer0");
  g.press("submit");
  if (g.visible("badgeNotice")) g.press("badgeOk");
  g.press("showNumbers");
  EXPECT_FALSE(g.visible("postButton"));
  g.press("hideNumbers");
  ASSERT_TRUE(g.visible("postButton"));
  g.press("postButton");
  g.press("postNoticeOk");
  g.press("showNumbers");
  g.press("hideNumbers");
  EXPECT_FALSE(g.visible("postButton"));
  EXPECT_EQ(handedOn("postGame"), 1);
}

TEST_F(NumbersRound, PickMyOwnStartsTheRoundAtTheSixthPick) {
  openRound();
  g.press("pickMyOwnButton");
  EXPECT_FALSE(g.visible("twofour"));
  for (int i = 0; i < 4; ++i) g.press("bigNumberButton");
  EXPECT_FALSE(g.visible("bigNumberButton"));  // at most four large numbers
  g.press("smallNumberButton");
  EXPECT_FALSE(scene()->gameStarted());
  g.press("smallNumberButton");
  EXPECT_TRUE(scene()->gameStarted());  // no reveal: the tiles are on the board already
  EXPECT_FALSE(g.visible("smallNumberButton"));
  EXPECT_TRUE(pressable("answer5"));
  std::array<int, 4> large{};
  for (int i = 0; i < 4; ++i) large[size_t(i)] = scene()->numberDraw().pickedNumbers[size_t(i)];
  std::sort(large.begin(), large.end());
  EXPECT_EQ(large, (std::array<int, 4>{25, 50, 75, 100}));
  EXPECT_TRUE(scene()->numberDraw().bigNumbersToSwap.empty());
}

TEST_F(NumbersRound, TheClockSubmitsAtZeroNotAtOne) {
  openRound();
  g.press("onefive");
  g.driver().advance(2.51);  // the sixth tile: the clock starts
  ASSERT_TRUE(scene()->gameStarted());
  g.driver().advance(29.2);
  EXPECT_EQ(g.text("Timer"), "0");
  g.driver().advance(0.7);  // under a second left: the letters clock would have submitted
  EXPECT_TRUE(scene()->gameStarted());
  g.driver().advance(0.15);
  EXPECT_FALSE(scene()->gameStarted());
  EXPECT_TRUE(g.visible("playAgain"));
  EXPECT_EQ(g.text("yourcalculation"), "No Calculation");
}

TEST_F(NumbersRound, PracticeHasNoClockAndNeverSubmitsByItself) {
  g.state().setFreePlay(true);
  g.state().noTimeLimits = true;
  g.prefs->setString("displayname", "Quinn Harper");
  ASSERT_TRUE(g.boot("numbers"));
  startRound();
  EXPECT_EQ(g.text("Timer"), "Practice");
  EXPECT_FALSE(g.visible("videoPlay"));
  g.driver().advance(200);
  EXPECT_TRUE(g.visible("submit"));
  g.press("submit");
  EXPECT_THAT(g.text("yourscore"), HasSubstr("Free Play \n Your Total 0"));
}

TEST_F(NumbersRound, ASwapCostsTwentyCoinsAndChangesOnlyTheTile) {
  openRound();
  startRound();
  g.state().totalCoins = 25;
  ASSERT_TRUE(pressable("hint"));
  g.press("hint");
  EXPECT_TRUE(g.visible("swappedNumbers"));
  EXPECT_EQ(g.text("swapText"), "Click on number to swap");
  EXPECT_FALSE(pressable("place0"));
  g.press("answer0");  // 75: the large numbers left over are offered
  EXPECT_TRUE(g.visible("swapNumber0"));
  EXPECT_EQ(g.text("swapNumber0"), "50");
  EXPECT_EQ(g.text("swapNumber1"), "100");
  EXPECT_FALSE(g.visible("swapNumber2"));
  g.press("swapNumber1");
  EXPECT_EQ(g.text("answer0"), "100");
  EXPECT_EQ(g.state().totalCoins, 5);
  EXPECT_EQ(g.prefs->getInt("totalCoins", -1), 5);
  EXPECT_FALSE(g.visible("swappedNumbers"));
  EXPECT_FALSE(g.visible("hint"));  // once per round
  // The device searches the numbers as drawn; the player calculates with the tile.
  EXPECT_EQ(scene()->numberDraw().pickedNumbers[0], 75);
  g.press("answer0");
  g.press("place1");
  g.press(tileWith(25));
  EXPECT_EQ(g.text("answer"), "125");
  g.press("clear");
  EXPECT_FALSE(g.visible("hint"));
  g.press("submit");
  g.press("playAgain");
  startRound();
  EXPECT_TRUE(g.visible("hint"));  // play again brings the swap back
}

TEST_F(NumbersRound, ASwapWithoutTwentyCoinsOpensTheCoinShortageDialog) {
  openRound();
  startRound();
  g.state().totalCoins = 19;
  const std::string tile = g.text("answer0");
  g.press("hint");
  EXPECT_TRUE(g.visible("buyCoinsAlert"));
  EXPECT_THAT(g.text("buyCoinsText"), HasSubstr("You need 20 coins for a number swap"));
  EXPECT_FALSE(g.visible("swappedNumbers"));
  EXPECT_EQ(g.state().totalCoins, 19);
  EXPECT_EQ(g.text("answer0"), tile);
}

TEST_F(NumbersRound, ANumbersChallengeDrawsTheDaysNumbersAndTarget) {
  // 10 April 2026 is day 100: (100 + 0) mod 4 = 0 presses "15"; the target is 879 - 100.
  g.state().setDailyChallenge(Challenge::numbers);
  g.prefs->setString("displayname", "Quinn Harper");
  ASSERT_TRUE(g.boot("numbers"));
  const NumberDraw day =
      drawDailyNumbers(NumberPreset::oneFive, Challenge::numbers, 100, 0);
  EXPECT_EQ(scene()->numberDraw(), day);
  EXPECT_EQ(scene()->target(), 779);
  EXPECT_EQ(g.text("targetText"), "779");
  EXPECT_FALSE(g.visible("onefive"));
  g.driver().advance(revealSeconds());
  EXPECT_TRUE(scene()->gameStarted());
  for (int i = 0; i < kRoundNumbers; ++i)
    EXPECT_EQ(g.text("answer" + std::to_string(i)), std::to_string(day.pickedNumbers[size_t(i)]));
  EXPECT_FALSE(g.visible("hint"));  // no swap in the daily challenges
}

TEST_F(NumbersRound, TheComboHandsOverToTheWordMix) {
  g.state().comboMatch = true;
  g.state().comboRound = 2;
  g.prefs->setString("displayname", "Quinn Harper");
  ASSERT_TRUE(g.boot("numbers"));
  EXPECT_EQ(g.text("level"), "Round 3");
  EXPECT_TRUE(g.visible("exitCombo"));
  startRound();
  g.press("submit");
  EXPECT_TRUE(g.visible("nextRound"));
  EXPECT_FALSE(g.visible("playAgain"));
  g.press("nextRound");
  g.driver().frames(1);
  EXPECT_EQ(g.state().comboRound, 3);
  EXPECT_THAT(g.driver().loadedScenes(), ::testing::ElementsAre("wordmix"));
}

}  // namespace
}  // namespace quorvalle::numbers
