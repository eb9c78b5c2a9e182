// The letters round in a live match, the test playing the match session and the opponent.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene.h"
#include "rounds/common/match_exchange.h"
#include "rounds/testing/live_round.h"
#include "rounds/letters/letters_scene.h"

namespace quorvalle::letters {
namespace {

using rounds::LiveSelection;
using rounds::LiveSignal;

constexpr double kRevealSeconds = 4.1;

LiveSelection letters(const std::string& nine) {
  LiveSelection s{.game = Game::letters, .tiles = {}, .wordIndex = {}};
  for (char c : nine) s.tiles.emplace_back(1, c);
  return s;
}

class LettersLive : public rounds::testing::LiveRound {
 protected:
  LettersScene* scene() {
    engine::Scene* s = g.device().scenes().find("letters");
    return s ? s->script<LettersScene>() : nullptr;
  }
  std::string tiles() {
    std::string t;
    for (int i = 0; i < 9; ++i) t += g.text("place" + std::to_string(i));
    return t;
  }
  // Player one plays a round and submits with nothing typed ("No Word").
  void playerOnePlays() {
    g.press("fourfive");
    g.driver().advance(kRevealSeconds);
    ASSERT_TRUE(scene()->gameStarted());
  }
  // Player two's round from player one's letters, submitted with nothing typed.
  void playerTwoPlays(const std::string& nine = "CARTHORSE") {
    listener()->selectionArrived(letters(nine));
    g.driver().advance(kRevealSeconds);
    ASSERT_TRUE(scene()->gameStarted());
    g.press("submit");
    g.driver().frames(1);
  }
};

TEST_F(LettersLive, PlayerTwoWaitsBehindTheLobbyAndStartsFromPlayerOnesNineLetters) {
  openLive("letters", /*playerOne=*/false);
  EXPECT_TRUE(called("liveRoundStart letters"));
  EXPECT_TRUE(g.visible("lobby"));
  EXPECT_EQ(g.text("multiplayerInstructions"), "Waiting for Player 1 to pick letter selection...");
  EXPECT_FALSE(g.visible("pickMyOwnButton"));

  // What does not fit nine letters keeps player two waiting.
  for (const std::string bad : {"CARTHORS", "CARTHORSES", "CART1ORSE", "carthorse"}) {
    listener()->selectionArrived(letters(bad));
    g.driver().frames(1);
    EXPECT_TRUE(g.visible("lobby")) << bad;
    EXPECT_TRUE(scene()->selectedLetters().empty()) << bad;
  }

  listener()->selectionArrived(letters("CARTHORSE"));
  g.driver().frames(1);
  EXPECT_FALSE(g.visible("lobby"));
  // Player one's choice arriving again while the tiles are revealed replaces the first.
  g.driver().advance(1.0);
  listener()->selectionArrived(letters("ORCHESTRA"));
  g.driver().advance(kRevealSeconds - 0.5);
  EXPECT_FALSE(scene()->gameStarted());  // the reveal began again
  g.driver().advance(0.6);
  ASSERT_TRUE(scene()->gameStarted());
  EXPECT_EQ(tiles(), "ORCHESTRA");  // in player one's order
  EXPECT_TRUE(g.visible("Timer"));
  // Once the round runs a selection no longer touches it.
  listener()->selectionArrived(letters("CARTHORSE"));
  g.driver().frames(1);
  EXPECT_EQ(tiles(), "ORCHESTRA");
  EXPECT_TRUE(scene()->gameStarted());
}

TEST_F(LettersLive, PlayerOneSeesTheAnswerOnlyOnceTheOwnRoundIsOver) {
  openLive("letters", /*playerOne=*/true);
  EXPECT_FALSE(g.visible("lobby"));
  playerOnePlays();
  ASSERT_TRUE(g.live->lastSelection);
  EXPECT_EQ(g.live->lastSelection->tiles.size(), 9u);

  // All nine of the round's letters.
  const std::string nine = scene()->selectedLetters();
  listener()->opponentAnswered(nine);
  g.driver().advance(1.0);
  EXPECT_EQ(g.state().opponentGameScore, 0);
  EXPECT_FALSE(g.visible("playAgain"));
  EXPECT_FALSE(called("answerShown letters"));

  g.press("submit");
  ASSERT_TRUE(g.live->lastAnswer);
  EXPECT_EQ(g.live->lastAnswer->text, "No Word");
  g.driver().frames(1);
  EXPECT_EQ(g.state().opponentScore, 18);
  EXPECT_EQ(g.state().opponentGameScore, 18);
  EXPECT_EQ(g.text("deviceWord"), nine + " : 18");
  EXPECT_EQ(g.text("devicescore"), "Rowan\n Total 18");
  EXPECT_EQ(g.text("yourscore"), "Quinn Harper\n Total 0");
  EXPECT_EQ(g.text("badgeText"), "player 2 is waiting......");
  EXPECT_TRUE(called("answerShown letters"));
  g.press("badgeOk");
  for (const char* o :
       {"playAgain", "menuButton", "exitMultiplayerButton", "chatButton", "chatInput"})
    EXPECT_TRUE(g.visible(o)) << o;
  EXPECT_FALSE(g.visible("noSign"));

  // Play again: a new selection goes out, and the next answer is scored afresh.
  g.press("playAgain");
  EXPECT_TRUE(called("signal playAgain letters"));
  for (const char* o : {"chatButton", "chatInput", "exitMultiplayerButton"})
    EXPECT_FALSE(g.visible(o)) << o;
  EXPECT_EQ(g.text("deviceWord"), "waiting...");
  playerOnePlays();
  listener()->opponentAnswered("No Word");
  g.press("submit");
  g.driver().frames(1);
  EXPECT_EQ(g.text("deviceWord"), "No Word : 0");
  EXPECT_EQ(g.state().opponentGameScore, 18);
}

// A partner's "word" counted whatever it was (16,000 characters scored 16,025) and was drawn as
// sent. Only a word of the round's letters counts; what is shown is literal and fits its line.
TEST_F(LettersLive, PlayerTwoSeesOnlyAWordOfTheRoundsLettersCountAndEveryWordLiterally) {
  openLive("letters", /*playerOne=*/false);
  struct Case {
    std::string word;
    int score;
    std::string shown;
  };
  const Case cases[] = {
      {std::string(16000, 'C'), 0, std::string(30, 'C') + "... : 0"},
      {"ZEBRA", 0, "ZEBRA : 0"},
      {"<color=red>CART</color>", 0, "<lt>color=red>CART<lt>/color> : 0"},
      {"CART", 4, "CART : 4"},
  };
  playerTwoPlays("CARTHORSE");
  int total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    listener()->opponentAnswered(c.word);
    g.driver().frames(1);
    total += c.score;
    EXPECT_EQ(g.text("deviceWord"), c.shown);
    EXPECT_EQ(g.text("devicescore"), "Rowan\n Total " + std::to_string(total));
  }
}

TEST_F(LettersLive, APlayerOneComboOffersTheNextRoundAndAddsBothScoresThere) {
  openLive("letters", /*playerOne=*/true, /*comboMatch=*/true);
  playerOnePlays();
  listener()->opponentAnswered(scene()->selectedLetters().substr(0, 5));  // five of its letters
  g.press("submit");
  g.driver().frames(1);
  g.press("badgeOk");
  EXPECT_TRUE(g.visible("nextRound"));
  EXPECT_TRUE(g.visible("exitCombo"));
  EXPECT_FALSE(g.visible("playAgain"));
  g.press("nextRound");  // round 1: letters again, in this scene
  EXPECT_TRUE(called("signal nextRound letters"));
  EXPECT_EQ(g.state().comboRound, 1);
  EXPECT_EQ(g.state().deviceComboScore, 5);
  EXPECT_EQ(g.state().yourComboScore, 0);
}

TEST_F(LettersLive, PlayerTwoFollowsPlayAgainNextRoundAndTheMenu) {
  openLive("letters", /*playerOne=*/false, /*comboMatch=*/true);
  playerTwoPlays();
  EXPECT_TRUE(called("sendAnswer letters"));
  EXPECT_EQ(g.text("badgeText"), "waiting for player 1...");
  EXPECT_FALSE(g.visible("menuButton"));
  EXPECT_FALSE(g.visible("playAgain"));

  // Player one's answer shows on arrival.
  listener()->opponentAnswered("ORCHESTRA");
  g.driver().frames(1);
  EXPECT_EQ(g.text("deviceWord"), "ORCHESTRA : 18");
  EXPECT_TRUE(called("answerShown letters"));

  // A signal raised on player one's device is followed here.
  listener()->signalRaised(LiveSignal::nextRound);
  g.driver().frames(1);
  EXPECT_TRUE(called("signal nextRound letters"));
  EXPECT_EQ(g.state().comboRound, 1);
  EXPECT_EQ(g.state().deviceComboScore, 18);
  EXPECT_TRUE(g.visible("lobby"));
  EXPECT_TRUE(scene()->selectedLetters().empty());

  playerTwoPlays("ORCHESTRA");
  listener()->signalRaised(LiveSignal::playAgain);
  g.driver().frames(1);
  EXPECT_TRUE(called("signal playAgain letters"));
  EXPECT_TRUE(g.visible("lobby"));

  listener()->signalRaised(LiveSignal::menu);
  g.driver().frames(2);
  EXPECT_TRUE(called("signal menu letters"));
  EXPECT_FALSE(g.state().comboMatch);
  EXPECT_NE(g.device().scenes().find("menu"), nullptr);
  EXPECT_TRUE(called("liveRoundEnd letters"));  // the scene went: its listeners with it
}

TEST_F(LettersLive, ChatLinesArriveGoOutAndCanBeSwitchedOffUntilTheNextRound) {
  openLive("letters", /*playerOne=*/true);
  soundsPlayed("message");
  g.state().soundsMuted = "false";
  listener()->chatArrived("hello");
  EXPECT_EQ(g.text("levelText"), "hello");
  EXPECT_EQ(soundsPlayed("message"), 1);
  listener()->chatArrived("hello");  // the line already shown: no sound
  EXPECT_EQ(soundsPlayed("message"), 0);
  g.state().soundsMuted = "true";
  listener()->chatArrived("again");
  EXPECT_EQ(g.text("levelText"), "again");
  EXPECT_EQ(soundsPlayed("message"), 0);

  playerOnePlays();
  g.press("submit");
  g.driver().frames(1);
  ASSERT_TRUE(g.visible("chatInput"));
  g.driver().type("chatInput", "good game");
  g.driver().submit("chatInput");
  EXPECT_TRUE(called("sendChat good game"));
  EXPECT_EQ(g.text("chatInput"), "");

  g.press("chatButton");
  EXPECT_TRUE(called("switchChat off"));
  EXPECT_TRUE(g.state().chatOff);
  EXPECT_EQ(g.text("levelText"), "");
  EXPECT_FALSE(g.visible("chatInput"));
  EXPECT_TRUE(g.visible("noSign"));

  // The next round's start joins the match again, chat included: lines arrive, the sign stays.
  g.device().scenes().load("letters");
  g.driver().frames(2);
  EXPECT_EQ(count("liveRoundStart letters"), 2);
  listener()->chatArrived("still here");
  EXPECT_EQ(g.text("levelText"), "still here");
  playerOnePlays();
  g.press("submit");
  g.driver().frames(1);
  EXPECT_TRUE(g.visible("noSign"));
  EXPECT_FALSE(g.visible("chatInput"));
  g.press("chatButton");
  EXPECT_TRUE(called("switchChat on"));
  EXPECT_FALSE(g.state().chatOff);
  EXPECT_TRUE(g.visible("chatInput"));
  EXPECT_FALSE(g.visible("noSign"));
}

TEST_F(LettersLive, LeavingTheMatchFromTheRound) {
  openLive("letters", /*playerOne=*/false);
  playerTwoPlays();
  ASSERT_TRUE(g.visible("exitMultiplayerButton"));
  g.press("badgeOk");  // "waiting for player 1..." first
  g.press("exitMultiplayerButton");
  EXPECT_TRUE(called("leaveLiveMatch"));
  EXPECT_FALSE(g.state().playingMultiplayer());
  EXPECT_FALSE(g.state().playerOne);
  EXPECT_FALSE(g.visible("exitMultiplayerButton"));
  EXPECT_EQ(g.driver().find("exitLobbyButton")->activeSelf(), true);
  g.device().scenes().load("menu");
  g.driver().frames(2);
  EXPECT_FALSE(called("liveRoundEnd letters"));  // left already
}

// The opponent's answer waits for player one's own; when the round's scene goes first, the
// answer goes with it and no later round takes it for its own.
TEST_F(LettersLive, AnAnswerNotShownYetGoesWithItsRound) {
  openLive("letters", /*playerOne=*/true);
  playerOnePlays();
  listener()->opponentAnswered("HORSE");
  g.driver().frames(1);
  EXPECT_TRUE(g.device().events().pending(rounds::kOpponentAnswered));
  g.device().scenes().load("menu");
  g.driver().frames(2);
  EXPECT_FALSE(g.device().events().pending(rounds::kOpponentAnswered));
  EXPECT_EQ(g.state().opponentGameScore, 0);
}

TEST_F(LettersLive, TheRoundIsDetachedWhenItsSceneGoesAfterThePartnerLeft) {
  openLive("letters", /*playerOne=*/true);
  g.state().setPlayingMultiplayer(false);  // the exit signal ended the match
  g.device().events().raise("exitingGame");  // as the match session tells the scene
  listener()->opponentAnswered("HORSE");  // late: nothing shows
  g.driver().frames(1);
  EXPECT_EQ(g.state().opponentGameScore, 0);
  g.device().scenes().load("menu");
  g.driver().frames(2);
  EXPECT_TRUE(called("liveRoundEnd letters"));
}

}  // namespace
}  // namespace quorvalle::letters
