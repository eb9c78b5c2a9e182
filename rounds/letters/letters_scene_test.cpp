#include "rounds/letters/letters_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "community/caches.h"
#include "community/community.h"
#include "rounds/common/testing/recording_round_posts.h"
#include "rounds/testing/letters_play.h"
#include "rounds/testing/round_scene_test.h"
#include "words/word_lists.h"
#include "engine/scene.h"

namespace quorvalle::letters {
namespace {

using rounds::testing::RoundTestDevice;
using rounds::testing::TestDeviceOptions;
using ::testing::HasSubstr;

std::string sorted(std::string s) {
  std::sort(s.begin(), s.end());
  return s;
}

// A game on the letters scene, reached from the menu as a player would, with a name chosen.
class LettersRound : public rounds::testing::RoundSceneTest<LettersScene> {
 protected:
  explicit LettersRound(TestDeviceOptions o = {}) : RoundSceneTest({"letters", "lettersButton", 9}, std::move(o)) {}

  std::string letters() { return scene()->selectedLetters(); }

  // The longest device word the tiles spell (every device word is in the player dictionary).
  std::string wordOnTheTiles() { return rounds::testing::wordOnTheTiles(g); }

  void startRound(const char* preset = "fourfive") {
    g.press(preset);
    g.driver().advance(revealSeconds());
  }
};

TEST_F(LettersRound, AWholeRoundAgainstTheDeviceThenPlayAgain) {
  openRound();
  EXPECT_TRUE(g.visible("threesix"));
  EXPECT_FALSE(g.visible("place"));
  g.press("fourfive");
  ASSERT_EQ(letters().size(), 9u);
  EXPECT_FALSE(g.visible("fourfive"));
  EXPECT_TRUE(g.visible("submit"));
  EXPECT_FALSE(pressable("submit"));  // not before the ninth tile

  g.driver().advance(0.2);  // the first tile only
  EXPECT_EQ(look("place0"), kBlue);
  EXPECT_EQ(look("place1"), kWhite);
  EXPECT_FALSE(pressable("place0"));
  g.driver().advance(3.6);  // eight tiles
  EXPECT_EQ(look("place7"), kBlue);
  EXPECT_EQ(look("place8"), kWhite);
  EXPECT_FALSE(pressable("clear"));
  g.driver().advance(0.3);  // the ninth, and the clock
  EXPECT_EQ(look("place8"), kBlue);
  for (const char* b : {"submit", "backspace", "clear", "place0", "place8"}) EXPECT_TRUE(pressable(b)) << b;
  EXPECT_TRUE(scene()->gameStarted());
  EXPECT_EQ(g.text("Timer"), "29");

  const std::string word = wordOnTheTiles();
  ASSERT_GE(word.size(), 3u) << letters();
  typeOnTiles(word);
  EXPECT_EQ(g.text("answer0"), std::string(1, word[0]));
  int usedTiles = 0;
  for (int i = 0; i < 9; ++i) usedTiles += pressable("place" + std::to_string(i)) ? 0 : 1;
  EXPECT_EQ(usedTiles, int(word.size()));  // exactly the word's tiles are out of play
  g.press("backspace");
  usedTiles = 0;
  for (int i = 0; i < 9; ++i) usedTiles += pressable("place" + std::to_string(i)) ? 0 : 1;
  EXPECT_EQ(usedTiles, int(word.size()) - 1);
  EXPECT_EQ(g.text("answer" + std::to_string(word.size() - 1)), "");
  typeOnTiles(word.substr(word.size() - 1));

  g.press("submit");
  EXPECT_FALSE(scene()->gameStarted());
  const int score = word.size() == 9 ? 18 : int(word.size());
  EXPECT_EQ(g.text("playerWord"), word + " : " + std::to_string(score));
  EXPECT_TRUE(g.visible("deviceWord"));
  EXPECT_THAT(g.text("deviceWord"), HasSubstr(" : "));
  EXPECT_EQ(g.prefs->getInt("yourLetterScore", -1), score);
  EXPECT_EQ(g.prefs->getInt("yourScore", -1), score);
  EXPECT_EQ(g.text("yourscore"), "Your Letters \n Total " + std::to_string(score));
  EXPECT_EQ(g.state().yourScore, score);
  const int deviceScore = g.state().deviceScore;
  EXPECT_EQ(g.prefs->getInt("deviceLetterScore", -1), deviceScore);
  EXPECT_EQ(g.prefs->getString("longestWordSoFar", ""), word);  // a scoring word earns the badge
  EXPECT_GE(g.prefs->getInt("letterBadges", 0), 1);
  EXPECT_TRUE(g.visible("playAgain"));
  EXPECT_TRUE(g.visible("levelPanel"));
  EXPECT_FALSE(g.visible("place"));
  g.press("badgeOk");

  g.press("yourDefinition");
  EXPECT_TRUE(g.visible("definitionAlert"));
  g.press("exitDefinitionButton");
  g.press("showLetters");
  EXPECT_TRUE(g.visible("bestWordObject"));
  EXPECT_FALSE(pressable("place0"));  // the tiles show, none pressable
  g.press("hideLetters");

  g.press("playAgain");
  EXPECT_TRUE(g.visible("threesix"));
  EXPECT_TRUE(g.visible("pickMyOwnButton"));
  EXPECT_FALSE(g.visible("playerWord"));
  EXPECT_FALSE(g.visible("answerArea"));
  EXPECT_EQ(letters(), "");
  EXPECT_EQ(g.text("level"), "level 1");
  startRound("threesix");
  EXPECT_TRUE(scene()->gameStarted());
  EXPECT_EQ(g.text("answer0"), "");
}

// What the round hands on carries what its receiver needs: the level's totals for the
// percentage, the badge total on the way to the menu, and nothing of a live match.
TEST_F(LettersRound, ARoundHandsItsPercentageAndBadgesOnWithTheirTotals) {
  openRound();
  startRound();
  typeOnTiles(wordOnTheTiles());
  g.press("submit");
  ASSERT_TRUE(g.posts->lastPercentage);
  const auto& post = *g.posts->lastPercentage;
  EXPECT_EQ(post.game, Game::letters);
  EXPECT_EQ(post.level, g.state().letterLevel);
  EXPECT_EQ(post.yourScore, g.state().yourLetterScore);
  EXPECT_EQ(post.deviceScore, g.state().deviceLetterScore);
  EXPECT_EQ(post.dayOfYear, g.state().dayOfYear);
  g.press("badgeOk");  // the badge notice holds presses until its OK
  g.press("menuButton");
  ASSERT_TRUE(g.posts->lastBadges);
  EXPECT_EQ(g.posts->lastBadges->totalBadges, g.state().totalBadges);
  for (const auto& call : g.live->calls) EXPECT_EQ(call.find("signal"), std::string::npos) << call;
}

// The post button: a scored round against the device offers its game, and the button shows. Its
// press tells about posted games the first time only (stored with the profile), hides the button
// and posts the game once; the next round starts without the button.
TEST_F(LettersRound, ThePostButtonPostsTheRoundsGameAndTellsAboutPostedGamesOnce) {
  openRound();
  EXPECT_FALSE(g.visible("postButton"));
  for (int round = 0; round < 2; ++round) {
    startRound();
    const std::string tiles = letters();
    typeOnTiles(wordOnTheTiles());
    g.press("submit");
    if (g.visible("badgeNotice")) g.press("badgeOk");
    ASSERT_TRUE(g.visible("postButton")) << "round " << round;
    ASSERT_TRUE(g.posts->lastGamePost);
    std::string offered;
    for (const auto& t : g.posts->lastGamePost->tiles) offered += t;
    EXPECT_EQ(offered, tiles);
    postThenPlayAgain(round, "postLetterGameAlertShown",
                      {"interesting letters", "Game results can be viewed by selecting the played game"});
  }
}

// Looking back at the tiles after posting brought the post button back, and the same game could
// be posted a second time. The review hides the button; coming back shows it only while unposted.
TEST_F(LettersRound, LookingBackAtTheTilesNeverOffersAPostedGameAgain) {
  openRound();
  startRound();
  typeOnTiles(wordOnTheTiles());
  g.press("submit");
  if (g.visible("badgeNotice")) g.press("badgeOk");
  g.press("showLetters");
  EXPECT_FALSE(g.visible("postButton"));
  g.press("hideLetters");
  ASSERT_TRUE(g.visible("postButton"));
  g.press("postButton");
  g.press("postNoticeOk");
  g.press("showLetters");
  g.press("hideLetters");
  EXPECT_FALSE(g.visible("postButton"));
  EXPECT_EQ(handedOn("postGame"), 1);
}

// A round started as the first scene played on the initial values and stored them over the
// player's profile (coins, letter totals, level). Whichever scene starts, the profile is read first.
TEST(LettersFirst, ARoundStartedFirstPlaysOnTheSavedProfileAndKeepsIt) {
  RoundTestDevice g;
  g.prefs->setString("displayname", "Quinn Harper");
  g.prefs->setInt("totalCoins", 120);
  g.prefs->setInt("letterLevel", 3);
  g.prefs->setInt("yourLetterScore", 40);
  g.prefs->setInt("deviceLetterScore", 35);
  ASSERT_TRUE(g.boot("letters"));
  EXPECT_EQ(g.text("level"), "Level 3");
  EXPECT_EQ(g.text("coinsText"), "120");
  g.press("fourfive");
  g.driver().advance(rounds::testing::revealSeconds(9));
  g.press("submit");  // no word: the letter totals grow by the device's score only
  EXPECT_EQ(g.prefs->getInt("letterLevel", -1), 3);
  EXPECT_EQ(g.prefs->getInt("yourLetterScore", -1), 40);
  EXPECT_EQ(g.prefs->getInt("deviceLetterScore", -1), 35 + g.state().deviceScore);
  EXPECT_GE(g.prefs->getInt("totalCoins", -1), 120);
  EXPECT_EQ(g.prefs->getString("displayname", ""), "Quinn Harper");
}

TEST_F(LettersRound, TheClockSubmitsWithOneSecondLeft) {
  openRound();
  g.press("fourfive");
  g.driver().advance(4.01);  // the ninth tile: the clock starts
  ASSERT_TRUE(scene()->gameStarted());
  g.driver().advance(28.9);
  EXPECT_TRUE(scene()->gameStarted());
  g.driver().advance(0.15);
  EXPECT_FALSE(scene()->gameStarted());
  EXPECT_TRUE(g.visible("playAgain"));
  EXPECT_EQ(g.text("playerWord"), "No Word : 0");
}

TEST_F(LettersRound, TheCoinShortageDialogStopsTheClockAndClosingItLetsItRunOn) {
  openRound();
  startRound();
  g.state().totalCoins = 9;
  g.driver().advance(2);
  const std::string before = g.text("Timer");
  g.press("shuffleButton");
  EXPECT_TRUE(g.visible("buyCoinsAlert"));
  EXPECT_THAT(g.text("buyCoinsText"), HasSubstr("You need 10 coins for a hint, challenge or shuffle"));
  EXPECT_EQ(g.state().totalCoins, 9);
  g.driver().advance(10);
  EXPECT_EQ(g.text("Timer"), before);
  EXPECT_TRUE(scene()->gameStarted());
  g.press("cancelbuycoins");
  EXPECT_FALSE(g.visible("buyCoinsAlert"));
  g.driver().advance(3);
  EXPECT_EQ(std::stoi(g.text("Timer")), std::stoi(before) - 3);
}

TEST_F(LettersRound, HintAndShuffleCostTenCoins) {
  openRound();
  startRound();
  ASSERT_EQ(g.state().totalCoins, 50);
  const std::string tilesBefore = [&] {
    std::string t;
    for (int i = 0; i < 9; ++i) t += g.text("place" + std::to_string(i));
    return t;
  }();
  g.press("place0");
  g.press("shuffleButton");
  EXPECT_EQ(g.state().totalCoins, 40);
  EXPECT_EQ(g.prefs->getInt("totalCoins", 0), 40);
  std::string tilesAfter;
  for (int i = 0; i < 9; ++i) {
    tilesAfter += g.text("place" + std::to_string(i));
    EXPECT_TRUE(pressable("place" + std::to_string(i)));  // the shuffle cleared the word
  }
  EXPECT_EQ(sorted(tilesAfter), sorted(tilesBefore));
  EXPECT_EQ(g.text("answer0"), "");

  scene()->hintClicked();
  EXPECT_EQ(g.state().totalCoins, 30);
  EXPECT_EQ(g.prefs->getInt("totalCoins", 0), 30);

  g.state().totalCoins = 9;
  g.press("shuffleButton");
  EXPECT_TRUE(g.visible("buyCoinsAlert"));
  EXPECT_EQ(g.state().totalCoins, 9);
  scene()->hintClicked();
  EXPECT_EQ(g.state().totalCoins, 9);
}

TEST_F(LettersRound, ATypedTextThatIsNoWordEarnsNoBadge) {
  openRound();
  startRound();
  std::string typed;
  for (int i = 0; i < 9; ++i) {
    typed += g.text("place" + std::to_string(i));
    g.press("place" + std::to_string(i));
  }
  ASSERT_FALSE(g.state().wordLists->dict().contains(typed)) << typed;
  g.press("submit");
  EXPECT_EQ(g.text("playerWord"), typed + " : 0");
  EXPECT_EQ(g.prefs->getInt("letterBadges", 0), 0);
  EXPECT_EQ(g.prefs->getString("longestWordSoFar", ""), "");
  EXPECT_FALSE(g.visible("badgeNotice"));
  EXPECT_FALSE(g.visible("yourDefinition"));  // the dictionary challenge's place
}

TEST_F(LettersRound, LoggedWordsArePickedFromWhenTheClockRunsOut) {
  openRound();
  startRound();
  const std::string word = wordOnTheTiles();
  typeOnTiles(word);
  g.press("logWordButton");
  EXPECT_EQ(g.text("loggedWord0"), word + " " + std::to_string(word.size()));
  EXPECT_EQ(g.text("answer0"), "");
  g.press("place0");  // still typed when the clock ends: logged as well
  g.driver().advance(30);
  EXPECT_TRUE(g.visible("pleaseSelectWord"));
  EXPECT_EQ(g.text("loggedWord1"), g.text("place0") + " 1");
  EXPECT_FALSE(g.visible("playAgain"));
  g.press("loggedWord0");
  EXPECT_FALSE(g.visible("loggedWords"));
  EXPECT_THAT(g.text("playerWord"), HasSubstr(word + " : "));
  EXPECT_TRUE(g.visible("playAgain"));
}

class FreePlayWithoutLimit : public LettersRound {
  void beforeOpening() override {
    g.press("freePlayButton");
    g.press("noLimitButton");
  }
};

TEST_F(FreePlayWithoutLimit, ShowsPracticeAndNeverSubmitsByTime) {
  openRound();
  g.press("threesix");
  EXPECT_EQ(g.text("Timer"), "Practice");
  EXPECT_FALSE(g.visible("videoPlay"));
  g.driver().advance(revealSeconds() + 120);
  EXPECT_EQ(g.text("Timer"), "Practice");
  EXPECT_TRUE(pressable("submit"));
  EXPECT_TRUE(pressable("place0"));
  g.press("submit");
  EXPECT_THAT(g.text("yourscore"), HasSubstr("Free Play \n Your Total "));
}

class ReturningPlayer : public LettersRound {
 protected:
  ReturningPlayer() { g.prefs->setInt("dateLastPlayed", 99); }  // 10 April 2026 is day 100
};

TEST_F(ReturningPlayer, CountsFiftyCoinsUpOncePerDay) {
  openRound();
  EXPECT_TRUE(g.visible("returningCoins"));
  EXPECT_EQ(g.prefs->getInt("dateLastPlayed", 0), 100);
  g.driver().frames(60);
  EXPECT_EQ(g.state().totalCoins, 100);
  EXPECT_EQ(g.prefs->getInt("totalCoins", 0), 100);
  EXPECT_EQ(g.text("coinsText"), "100");
  g.device().scenes().load("letters");  // again the same day: nothing more
  g.driver().frames(60);
  EXPECT_EQ(g.state().totalCoins, 100);
}

TEST_F(ReturningPlayer, LeavingMidCountUpLosesNoCoin) {
  openRound();
  g.driver().frames(10);
  g.press("menuButton");
  g.driver().frames(80);
  EXPECT_EQ(g.device().scenes().loadedNames(), std::vector<std::string>{"menu"});
  EXPECT_EQ(g.state().totalCoins, 100);
  EXPECT_EQ(g.prefs->getInt("totalCoins", 0), 100);
}

class DailyChallenge : public LettersRound {
  void beforeOpening() override { g.state().setDailyChallenge(Challenge::letters); }
};

TEST_F(DailyChallenge, PressesTheDaysPresetAndDrawsTheDaysLetters) {
  openRound();
  // Day 100 of 2026, combo round 0: (100 + 0) mod 3 = 1 presses "45", which draws R N N N D and
  // E A A I from the sorted pools.
  EXPECT_FALSE(g.visible("fourfive"));
  EXPECT_EQ(sorted(letters()), sorted("RNNNDEAAI"));
  g.driver().advance(revealSeconds());
  EXPECT_TRUE(scene()->gameStarted());
  g.press("submit");
  EXPECT_EQ(g.prefs->getInt("lastPlayedLetterChallenge", 0), 100);
}

class ComboMatch : public LettersRound {
  void beforeOpening() override {
    g.state().comboMatch = true;
    g.state().comboRound = 0;
  }
};

TEST_F(ComboMatch, NextRoundAfterRoundZeroStaysInLettersAfterRoundOneHandsOverToNumbers) {
  openRound();
  EXPECT_EQ(g.text("level"), "Round 1");
  EXPECT_TRUE(g.visible("exitCombo"));
  EXPECT_FALSE(g.visible("menuButton"));
  startRound();
  g.press("submit");
  EXPECT_TRUE(g.visible("nextRound"));
  EXPECT_FALSE(g.visible("playAgain"));
  g.press("nextRound");
  g.driver().frames(1);
  EXPECT_EQ(g.state().comboRound, 1);
  EXPECT_TRUE(g.device().scenes().isLoaded("letters"));
  EXPECT_TRUE(g.visible("threesix"));
  EXPECT_EQ(g.text("level"), "Round 2");
  startRound("fivefour");
  g.press("submit");
  g.press("nextRound");
  g.driver().frames(2);  // loaded at the frame's end, then started
  EXPECT_EQ(g.state().comboRound, 2);
  EXPECT_TRUE(g.device().scenes().isLoaded("numbers"));
  EXPECT_EQ(g.text("level"), "Round 3");
  g.press("exitCombo");
  g.driver().frames(1);
  EXPECT_FALSE(g.state().comboMatch);
  EXPECT_EQ(g.state().comboRound, 0);
  EXPECT_TRUE(g.device().scenes().isLoaded("menu"));
}

TEST_F(LettersRound, PickMyOwnStartsAtTheNinthLetter) {
  openRound();
  g.press("pickMyOwnButton");
  for (int i = 0; i < 5; ++i) g.press("vowelButton");
  EXPECT_FALSE(g.visible("vowelButton"));
  for (int i = 0; i < 4; ++i) g.press("consonantButton");
  EXPECT_FALSE(g.visible("consonantButton"));
  EXPECT_TRUE(scene()->gameStarted());
  EXPECT_TRUE(pressable("submit"));
  EXPECT_TRUE(pressable("place4"));
}

class LevelFive : public LettersRound {
 protected:
  LevelFive() {
    g.prefs->setInt("yourLetterScore", 197);  // any word of three letters or more reaches 200
    g.prefs->setInt("deviceLetterScore", 100);
  }
};

TEST_F(LevelFive, AScoreOfTwoHundredAtOneHundredPercentAdvancesALevelAndClaimsFiftyCoins) {
  openRound();
  startRound();
  typeOnTiles(wordOnTheTiles());
  g.press("submit");
  g.driver().frames(1);
  EXPECT_TRUE(g.visible("levelUpAlert"));
  EXPECT_THAT(g.text("levelUpText"), HasSubstr("Letter Level 2"));
  EXPECT_FALSE(g.visible("levelPanel"));
  EXPECT_EQ(g.prefs->getInt("letterLevel", 0), 2);
  EXPECT_EQ(g.prefs->getInt("yourLetterScore", -1), 0);
  EXPECT_EQ(g.text("percentageText"), "0%");
  const int coins = g.state().totalCoins;
  g.press("claimcoins");
  EXPECT_TRUE(g.visible("doublecoins"));
  g.driver().frames(60);
  EXPECT_EQ(g.state().totalCoins, coins + 50);
  EXPECT_EQ(g.prefs->getInt("totalCoins", 0), coins + 50);
}

TEST_F(LettersRound, APostedGamePlaysItsLettersInTheirOrderWithoutAHint) {
  g.state().setPostedGame(Game::letters);
  community::lettersModel game;
  game.gameid = "7";
  game.lettersSubmitted = std::vector<std::string>{"S", "T", "R", "E", "A", "M", "I", "N", "G"};
  g.state().postedLettersGame = game;
  openRound();
  EXPECT_EQ(letters(), "STREAMING");
  EXPECT_FALSE(g.visible("fourfive"));
  EXPECT_FALSE(g.visible("menuButton"));
  g.driver().advance(revealSeconds() + 5);
  EXPECT_TRUE(scene()->gameStarted());
  EXPECT_FALSE(g.visible("hint"));  // never in a posted game, however long the device's word
  EXPECT_EQ(g.text("place0"), "S");
  EXPECT_EQ(g.text("place8"), "G");
}

TEST_F(LettersRound, MenuWithoutANameShowsThePrompt) {
  openRound();
  g.state().displayname = "Anon";
  g.press("menuButton");
  g.driver().frames(1);
  EXPECT_TRUE(g.visible("signIn"));
  EXPECT_TRUE(g.device().scenes().isLoaded("letters"));
}

// A player who reached the letters hall of fame, as the hall of fame was last read with or
// without the player's entry.
class LettersRoundInTheHallOfFame : public LettersRound {
 protected:
  void beforeOpening() override {
    g.state().lettersHallOfFameReached = "true";
    // The menu's fetch reads the (empty) hall of fame from the database: let it land first.
    while (g.device().get<community::Community>().pendingReads() > 0) g.driver().frames(1);
    g.device().get<community::Caches>().hallOfFameLetters = listed ? core::TextList{g.state().playerKey()} : core::TextList{};
  }
  bool listed = false;
};

TEST_F(LettersRoundInTheHallOfFame, AnEntryTheHallOfFameLacksIsPostedAgainAsTheRoundOpens) {
  openRound();
  EXPECT_TRUE(g.posts->called("repairHallOfFame letters"));
}

TEST_F(LettersRoundInTheHallOfFame, AListedEntryIsNotPostedAgain) {
  listed = true;
  openRound();
  EXPECT_FALSE(g.posts->called("repairHallOfFame letters"));
}

// ---- The menu's choices, played into the round ----

// Cancelling free play kept its clock: after "no time limit" then cancel, the next round against
// the device counted down behind a frozen "60"; after 60 s then cancel, device rounds ran for 60 s.
TEST(MenuChoices, CancellingFreePlayRestoresTheDevicesClock) {
  struct Case {
    const char* chosen;
  } cases[] = {{"noLimitButton"}, {"sixtySecondsButton"}, {"threeMinutesButton"}};
  for (const auto& c : cases) {
    RoundTestDevice g;
    g.prefs->setString("displayname", "Quinn Harper");
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    g.press("freePlayButton");
    g.press("sixtySecondsButton");
    g.press("freePlayButton");
    g.press(c.chosen);
    g.press("freePlayButton");
    g.press("cancelTimeButton");
    EXPECT_FALSE(g.state().freePlay()) << c.chosen;
    EXPECT_FALSE(g.state().noTimeLimits) << c.chosen;
    EXPECT_EQ(g.state().timeLimit, 30) << c.chosen;
    g.press("lettersButton");
    g.driver().frames(2);
    g.press("fourfive");
    g.driver().advance(4.1);  // the nine tiles, then the clock
    EXPECT_EQ(g.text("Timer"), "29") << c.chosen;
    g.driver().advance(1.0);
    EXPECT_EQ(g.text("Timer"), "28") << c.chosen;
  }
}

TEST(MenuChoices, ComboStartsAtTheLettersRound) {
  RoundTestDevice g;
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  g.press("comboButton");
  EXPECT_TRUE(g.state().comboMatch);
  EXPECT_EQ(g.state().comboRound, 0);
  EXPECT_EQ(g.analytics->contents(), (std::vector<std::string>{"combopicked"}));
  g.driver().frames(1);
  EXPECT_THAT(g.driver().loadedScenes(), ::testing::ElementsAre("letters"));
}

}  // namespace
}  // namespace quorvalle::letters
