/*
 * Plays whole conundrum rounds through the real scene, pressing buttons and moving a test clock,
 * then checks the texts on screen, the shared state and the stored preferences. The base fixture
 * sets up one game, and the derived fixtures change its shared state in `beforeOpening` to get a
 * combo match, a practice round or a daily challenge. Each test calls `openRound` first and then
 * advances past the reveal, because entry is blocked until the ninth tile starts the clock.
 * Expected words are read from the scene, so no test depends on which word the seed picks.
 */
#include "rounds/anagrams/conundrum_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "words/word_lists.h"
#include "engine/scene.h"
#include "rounds/anagrams/puzzle_choice.h"
#include "rounds/testing/round_scene_test.h"

namespace quorvalle::anagrams {
namespace {

using rounds::testing::RoundTestDevice;
using ::testing::HasSubstr;

// A game on the conundrum scene, reached from the menu as a player would, with a name chosen.
class ConundrumRound : public rounds::testing::RoundSceneTest<ConundrumScene> {
 protected:
  ConundrumRound() : RoundSceneTest({"conundrum", "conundrumButton", 9}) {}

  std::string word() { return scene()->word(); }

  std::string tiles() { return row("place"); }
  // `place` holds the scramble and `answer` the entered letters. Free letters sit in `answer` too,
  // so at level 1 a cleared entry still reads as two letters.
  std::string slots() { return row("answer"); }
};

// The steps build on one another: the second round runs on the records and level points left by
// the first.
TEST_F(ConundrumRound, AWholeSeededRoundSolvedThenPlayAgain) {
  openRound();
  const std::string w = word();
  ASSERT_EQ(w.size(), 9u);
  EXPECT_NE(scene()->shuffledWord(), w);  // never shown solved
  EXPECT_EQ(tiles(), scene()->shuffledWord());
  EXPECT_FALSE(pressable("submit"));

  // Tiles turn at 0.001 s and then every 0.5 s, so 0.2 s shows one, and the ninth comes at 0.001 +
  // 8 × 0.5 = 4.001 s. The next advance reaches 4.1 s, which leaves about 29.9 s on the clock,
  // shown as 29.
  g.driver().advance(0.2);  // the first tile only
  EXPECT_EQ(look("place0"), kBlue);
  EXPECT_EQ(look("place1"), kWhite);
  EXPECT_FALSE(pressable("place0"));
  g.driver().advance(3.9);  // the ninth, and the clock
  ASSERT_TRUE(scene()->gameStarted());
  EXPECT_EQ(g.text("Timer"), "29");
  for (const char* b : {"submit", "backspace", "clear", "hint"}) EXPECT_TRUE(pressable(b)) << b;

  // Level 1 gives the word's first two letters, and the balance stays as it was.
  EXPECT_EQ(slots(), w.substr(0, 2));
  EXPECT_EQ(g.state().totalCoins, 50);
  // Typing starts at index 2 because the free letters already fill the first two slots. Three more
  // make five, and backspace leaves four.
  typeOnTiles(w.substr(2, 3));
  g.press("backspace");
  EXPECT_EQ(slots(), w.substr(0, 4));
  g.press("clear");
  EXPECT_EQ(slots(), w.substr(0, 2));  // clear gives the free letters again
  typeOnTiles(w.substr(2));
  EXPECT_EQ(slots(), w);
  EXPECT_FALSE(g.visible("hint"));  // every slot filled

  // About 27.9 s are left at the submit, which is why the fastest time below is stored as 27: the
  // record is the time remaining, not the time used.
  g.driver().advance(2);
  g.press("submit");
  EXPECT_FALSE(scene()->gameStarted());
  EXPECT_EQ(g.text("you"), "You\n10");
  EXPECT_EQ(g.text("device"), "Device\n0");
  EXPECT_EQ(g.text("yourscore"), "Your Conundrum \n Total 10");
  EXPECT_EQ(g.text("percentage"), "100%");
  // The default of -1 tells a key that was never written from one stored as 0.
  EXPECT_EQ(g.prefs->getInt("yourConundrumScore", -1), 10);
  EXPECT_EQ(g.prefs->getInt("conundrumsSolved", -1), 1);
  EXPECT_EQ(g.prefs->getInt("conundrumBadges", -1), 4);
  EXPECT_EQ(g.prefs->getInt("conundrumFastestTime", -1), 27);
  EXPECT_EQ(g.prefs->getString("conundrumFastestWord", ""), w);
  EXPECT_TRUE(g.visible("badgeNotice"));
  EXPECT_EQ(g.text("badgeText"), "You have solved the conundrum perfectly and earned 4 conundrum badges");
  EXPECT_TRUE(g.visible("playAgain"));
  EXPECT_FALSE(g.visible("place"));
  // The notice holds other presses until its OK, so it has to be closed before the definition and
  // play again buttons are tried.
  g.press("badgeOk");

  g.press("devicedefinition");
  EXPECT_TRUE(g.visible("definitionAlert"));
  g.press("exitDefinitionButton");
  EXPECT_FALSE(g.visible("definitionAlert"));

  g.press("playAgain");
  EXPECT_FALSE(g.visible("you"));
  EXPECT_TRUE(g.visible("place"));
  g.driver().advance(revealSeconds());
  ASSERT_TRUE(scene()->gameStarted());
  EXPECT_EQ(slots(), word().substr(0, 2));
  // Only the two free letters are in the slots, so the answer is too short to count and the device
  // takes the 10 points.
  g.press("submit");
  EXPECT_EQ(g.text("you"), "You\n0");
  EXPECT_EQ(g.text("device"), "Device\n10");
  EXPECT_EQ(g.prefs->getInt("conundrumsNotSolved", -1), 1);
  // A loss adds to the device's level points and leaves the player's 10 from the first round
  // alone.
  EXPECT_EQ(g.prefs->getInt("yourConundrumScore", -1), 10);
}

TEST_F(ConundrumRound, TheClockSubmitsAtZero) {
  openRound();
  g.driver().advance(4.01);  // the ninth tile: the clock starts
  ASSERT_TRUE(scene()->gameStarted());
  // The clock started at 4.001 s, so 29.909 s have run here and 30.109 s after the next step. The
  // two checks bracket the 30 s limit from both sides.
  g.driver().advance(29.9);
  EXPECT_TRUE(scene()->gameStarted());
  g.driver().advance(0.2);
  EXPECT_FALSE(scene()->gameStarted());
  EXPECT_EQ(g.text("you"), "You\n0");
  EXPECT_TRUE(g.visible("playAgain"));
}

TEST_F(ConundrumRound, AHintCostsTenCoinsAndWithoutThemOpensTheDialogAndStopsTheClock) {
  openRound();
  g.driver().advance(revealSeconds());
  const std::string w = word();
  g.press("hint");
  EXPECT_EQ(slots(), w.substr(0, 3));
  EXPECT_EQ(g.state().totalCoins, 40);
  EXPECT_EQ(g.prefs->getInt("totalCoins", -1), 40);

  // One coin short of the price, the smallest shortfall that must open the dialog instead of
  // giving a letter.
  g.state().totalCoins = 9;
  const std::string before = g.text("Timer");
  g.press("hint");
  EXPECT_TRUE(g.visible("buyCoinsAlert"));
  EXPECT_THAT(g.text("buyCoinsText"), HasSubstr("You need 10 coins for a hint"));
  EXPECT_EQ(slots(), w.substr(0, 3));
  // Ten seconds pass with the dialog open and the timer text must not move. After cancel it has to
  // count on from the same value, hence exactly 3 less.
  g.driver().advance(10);
  EXPECT_EQ(g.text("Timer"), before);
  g.press("cancelbuycoins");
  g.driver().advance(3);
  EXPECT_EQ(std::stoi(g.text("Timer")), std::stoi(before) - 3);
}

// The match's last round: the conundrum ends a combo match with its score dialog.
class ConundrumComboEnd : public ConundrumRound {
 protected:
  void beforeOpening() override {
    auto& s = g.state();
    s.comboMatch = true;
    // The round number counts from 0, so 10 is shown as "Round 11". With 130 points so far, a
    // solved conundrum brings the match to 140, the perfect score.
    s.comboRound = 10;
    s.yourComboScore = 130;
    s.deviceComboScore = 0;
  }
};

TEST_F(ConundrumComboEnd, APerfectMatchGivesFiveComboBadgesAndTheDialogClosesTheMatch) {
  openRound();
  EXPECT_EQ(g.text("level"), "Round 11");
  g.driver().advance(revealSeconds());
  typeOnTiles(word().substr(2));
  g.press("submit");
  EXPECT_FALSE(g.visible("playAgain"));
  EXPECT_EQ(g.state().yourComboScore, 140);
  EXPECT_EQ(g.prefs->getInt("comboBadges", -1), 5);
  EXPECT_EQ(g.prefs->getInt("noOfPerfectScores", -1), 1);
  // The lifetime sum takes the whole match total of 140, not just this round's 10, because the
  // conundrum is the round that closes the match.
  EXPECT_EQ(g.prefs->getInt("yourTotalComboScore", -1), 140);
  EXPECT_EQ(g.prefs->getInt("bestComboMatchScore", -1), 140);
  EXPECT_TRUE(g.visible("definitionAlert"));
  EXPECT_EQ(g.text("definitionText"), "Your Combo Match is over.\n Your score : 140\n Device score : 0");
  EXPECT_EQ(g.text("levelText"), "\n Your current combo percentage against device is 100%");
  g.press("closeComboScoreButton");
  EXPECT_FALSE(g.visible("definitionAlert"));
  EXPECT_FALSE(g.state().comboMatch);
  EXPECT_EQ(g.state().comboRound, 0);
  // Badges are awarded while the round is scored, so closing the dialog must leave the count at 5.
  EXPECT_EQ(g.prefs->getInt("comboBadges", -1), 5);  // given once
  g.press("badgeOk");  // the badge notice holds presses until its OK
  g.press("menuButton");
  g.driver().frames(2);
  EXPECT_NE(g.device().scenes().find("menu"), nullptr);
}

// Free play and the missing time limit are separate settings; the first keeps the round out of the
// records, the second removes the clock.
class ConundrumPractice : public ConundrumRound {
 protected:
  void beforeOpening() override {
    auto& s = g.state();
    s.setFreePlay(true);
    s.noTimeLimits = true;
  }
};

TEST_F(ConundrumPractice, WithoutATimeLimitTheRoundShowsPracticeAndEndsOnlyBySubmit) {
  openRound();
  EXPECT_EQ(g.text("Timer"), "Practice");
  EXPECT_FALSE(g.visible("videoPlay"));
  // 120 s past the reveal is four times the normal limit, so a clock still running unseen would
  // have submitted by now.
  g.driver().advance(revealSeconds() + 120);
  EXPECT_EQ(g.text("Timer"), "Practice");
  EXPECT_TRUE(pressable("submit"));
  g.press("submit");
  EXPECT_EQ(g.text("yourscore"), "Free Play \n Your Total 0");
  EXPECT_EQ(g.prefs->getInt("conundrumsNotSolved", -1), -1);  // free play keeps no records
}

class ConundrumDailyCombo : public ConundrumRound {
 protected:
  void beforeOpening() override {
    auto& s = g.state();
    s.comboMatch = true;
    s.comboRound = 10;
    s.setDailyChallenge(Challenge::combo);
  }
};

TEST_F(ConundrumDailyCombo, TheWordComesFromTheDayAndNoHintIsOffered) {
  openRound();
  const auto& s = g.state();
  // The expected index is worked out with the same inputs the scene has: challenge, day, combo
  // round and list size. A change to any of them on one side only makes the words differ.
  const int index = dailyConundrumIndex(Challenge::combo, s.dayOfYear, 10,
                                        int(s.wordLists->words().size()));
  EXPECT_EQ(word(), std::string(s.wordLists->words()[size_t(index)]));
  g.driver().advance(revealSeconds());
  ASSERT_TRUE(scene()->gameStarted());
  EXPECT_FALSE(g.visible("hint"));
}

}  // namespace
}  // namespace quorvalle::anagrams
