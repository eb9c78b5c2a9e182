/*
 * Checks PlayMode's rules on plain values, with no device or scene: first which mode forRound
 * gives a round of a given game, then which endings undo which choices. The second test reuses one
 * object but assigns a fresh choice before each group, so no group inherits state from the one
 * before.
 */
#include "core/play_mode.h"

#include <gtest/gtest.h>

namespace quorvalle::core {
namespace {

TEST(PlayMode, ARoundPlaysTheChoiceOfItsOwnGameAndAnotherGamesAgainstTheDevice) {
  const struct {
    PlayMode chosen;
    Game round;
    // The `play` expected in forRound's result; the other members are not compared.
    Play played;
  } cases[] = {
      {PlayMode::ofPostedGame(Game::letters), Game::letters, Play::postedGame},
      {PlayMode::ofPostedGame(Game::letters), Game::numbers, Play::againstDevice},
      {PlayMode::ofPostedGame(Game::numbers), Game::conundrum, Play::againstDevice},
      {PlayMode::of(Challenge::advancedLetters), Game::letters, Play::dailyChallenge},
      {PlayMode::of(Challenge::supremeNumbers), Game::numbers, Play::dailyChallenge},
      {PlayMode::of(Challenge::supremeNumbers), Game::letters, Play::againstDevice},
      {PlayMode::of(Challenge::letters), Game::wordMix, Play::againstDevice},
      // The combo challenges are every round's, also one played on its own from the menu.
      {PlayMode::of(Challenge::combo), Game::numbers, Play::dailyChallenge},
      {PlayMode::of(Challenge::advancedCombo), Game::conundrum, Play::dailyChallenge},
      {PlayMode::of(Play::freePlay), Game::wordMix, Play::freePlay},
      {PlayMode::of(Play::liveMatch), Game::letters, Play::liveMatch},
      {PlayMode{}, Game::numbers, Play::againstDevice},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.chosen.forRound(c.round).play, c.played) << gameName(c.round) << " " << int(c.chosen.play);
}

TEST(PlayMode, LeavingFreePlayOrTheMatchKeepsAnyOtherChoiceAndEachEndingEndsOnlyItsOwn) {
  PlayMode m = PlayMode::of(Challenge::letters);
  m.setFreePlay(false);  // the play-against-the-device button, pressed from code by the menu
  m.setPlayingMultiplayer(false);
  EXPECT_EQ(m.dailyChallenge(), Challenge::letters);
  // Challenge::letters has a game of the day, so comboChallenge() is false and the combo ending
  // leaves it chosen.
  m.endComboMatch();
  EXPECT_EQ(m.dailyChallenge(), Challenge::letters);
  m.endDailyChallenge();
  EXPECT_EQ(m.play, Play::againstDevice);

  m = PlayMode::of(Challenge::advancedCombo);
  m.comboMatch = true;
  m.comboRound = 4;
  m.endComboMatch();
  EXPECT_EQ(m.play, Play::againstDevice);
  EXPECT_FALSE(m.comboMatch);
  EXPECT_EQ(m.comboRound, 0);

  m = PlayMode::ofPostedGame(Game::numbers);
  m.comboMatch = true;
  // A posted game is not a daily challenge, so this call changes nothing; endChosenModes below
  // ends it and clears the combo flag set above.
  m.endDailyChallenge();
  EXPECT_EQ(m.postedGamePlayed(), Game::numbers);
  m.endChosenModes();
  EXPECT_EQ(m.play, Play::againstDevice);
  EXPECT_FALSE(m.comboMatch);

  m = PlayMode::of(Play::liveMatch);
  // endChosenModes tests for a posted game or a daily challenge, so a live match passes through it
  // and ends by setPlayingMultiplayer(false).
  m.endChosenModes();
  EXPECT_TRUE(m.playingMultiplayer());
  m.setPlayingMultiplayer(false);
  EXPECT_EQ(m.play, Play::againstDevice);
}

}  // namespace
}  // namespace quorvalle::core
