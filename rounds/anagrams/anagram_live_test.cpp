// The conundrum and word mix rounds in a live match, the test playing the match session and the
// opponent.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene.h"
#include "rounds/anagrams/conundrum_scene.h"
#include "rounds/anagrams/word_mix_scene.h"
#include "rounds/testing/live_round.h"
#include "words/word_lists.h"
#include "words/word_mix_words.h"

namespace quorvalle::anagrams {
namespace {

using rounds::LiveSelection;
using rounds::LiveSignal;

// Time advanced after a word index has arrived, long enough for the reveal to end; the tests then
// expect gameStarted() to be true.
constexpr double kRevealSeconds = 4.6;

LiveSelection wordIndex(Game game, int index) {
  return {.game = game, .tiles = {}, .wordIndex = index};
}

class AnagramLive : public rounds::testing::LiveRound {
 protected:
  template <class Round>
  Round* scene(const char* name) {
    // Gives null when no scene of that name is found.
    engine::Scene* s = g.device().scenes().find(name);
    return s ? s->script<Round>() : nullptr;
  }
};

TEST_F(AnagramLive, ConundrumPlayerTwoPlaysPlayerOnesWordAndSeesTheAnswerAfterTheOwnRound) {
  openLive("conundrum", /*playerOne=*/false);
  auto* round = scene<ConundrumScene>("conundrum");
  EXPECT_TRUE(g.visible("lobby"));
  EXPECT_TRUE(round->word().empty());  // no word of its own
  EXPECT_FALSE(g.live->lastSelection);

  const int size = int(g.state().wordLists->words().size());
  for (int bad : {-1, size}) {
    listener()->selectionArrived(wordIndex(Game::conundrum, bad));
    g.driver().frames(1);
    EXPECT_TRUE(g.visible("lobby"));
    EXPECT_TRUE(round->word().empty());
  }
  listener()->selectionArrived(wordIndex(Game::conundrum, 7));
  g.driver().advance(kRevealSeconds);
  EXPECT_FALSE(g.visible("lobby"));
  EXPECT_EQ(round->word(), std::string(g.state().wordLists->words()[7]));
  EXPECT_NE(round->shuffledWord(), round->word());
  ASSERT_TRUE(round->gameStarted());

  // Player one's score waits until player two's own round is over.
  listener()->opponentAnswered("10");
  g.driver().frames(2);
  EXPECT_EQ(g.state().opponentGameScore, 0);
  // The clock of player two's first round is the round's time limit.
  g.driver().advance(double(g.state().timeLimit) + 0.5);
  EXPECT_FALSE(round->gameStarted());
  ASSERT_TRUE(g.live->lastAnswer);
  EXPECT_EQ(g.live->lastAnswer->score, 0);
  EXPECT_EQ(g.state().opponentGameScore, 10);
  EXPECT_EQ(g.text("device"), "Rowan\n 10");
  EXPECT_EQ(g.text("devicescore"), "Rowan\n Total 10");
  EXPECT_TRUE(called("answerShown conundrum"));

  // Following play again, player two waits for player one's next word.
  listener()->signalRaised(LiveSignal::playAgain);
  g.driver().frames(1);
  EXPECT_TRUE(called("signal playAgain conundrum"));
  EXPECT_TRUE(g.visible("lobby"));
  EXPECT_FALSE(round->gameStarted());
}

TEST_F(AnagramLive, ConundrumPlayerOneSendsEachWordAndReadsTheScoreWithoutABlank) {
  openLive("conundrum", /*playerOne=*/true);
  auto* round = scene<ConundrumScene>("conundrum");
  ASSERT_TRUE(g.live->lastSelection);
  ASSERT_TRUE(g.live->lastSelection->wordIndex);
  EXPECT_EQ(std::string(g.state().wordLists->words()[size_t(*g.live->lastSelection->wordIndex)]),
            round->word());
  g.driver().advance(kRevealSeconds);
  listener()->opponentAnswered("ten");  // no whole number: 0
  g.press("submit");
  g.driver().frames(1);
  EXPECT_EQ(g.text("device"), "Rowan\n0");
  EXPECT_EQ(g.text("badgeText"), "player 2 is waiting...");
  g.press("badgeOk");
  EXPECT_TRUE(g.visible("playAgain"));
  g.live->lastSelection.reset();
  g.press("playAgain");
  ASSERT_TRUE(g.live->lastSelection);  // play again's word goes to player two too
  EXPECT_EQ(std::string(g.state().wordLists->words()[size_t(*g.live->lastSelection->wordIndex)]),
            round->word());
}

// A partner's conundrum score of 2147483647 overflowed the combo totals at the combo's end (the
// dialog read "Opponent score : -2147483633"). A score no conundrum gives counts nothing.
TEST_F(AnagramLive, AConundrumScoreNoRoundGivesEndsTheComboWithSoundTotals) {
  openLive("conundrum", /*playerOne=*/true, /*comboMatch=*/true);
  auto& s = g.state();
  s.comboRound = 10;
  s.yourComboScore = 100;
  s.deviceComboScore = 130;
  g.driver().advance(kRevealSeconds);
  listener()->opponentAnswered("2147483647");
  g.press("submit");
  g.driver().frames(1);
  EXPECT_EQ(s.opponentScore, 0);
  EXPECT_EQ(s.opponentGameScore, 0);
  EXPECT_EQ(g.text("definitionText"),
            "Your Combo Match is over.\n Your score : 100\n Opponent score : 130");
  EXPECT_EQ(s.deviceComboScore, 130);
}

TEST_F(AnagramLive, WordMixPlayerTwoSeesTheAnswerAtOnceAndItsClockRuns) {
  openLive("wordmix", /*playerOne=*/false);
  auto* round = scene<WordMixScene>("wordmix");
  EXPECT_TRUE(g.visible("lobby"));
  listener()->selectionArrived(wordIndex(Game::wordMix, 3));
  g.driver().advance(kRevealSeconds);
  EXPECT_EQ(round->word(), g.state().wordMixWords->words()[3]);
  ASSERT_TRUE(round->gameStarted());
  EXPECT_TRUE(g.visible("videoPlay"));

  listener()->opponentAnswered("10");
  g.driver().frames(1);
  EXPECT_EQ(g.state().opponentGameScore, 10);
  EXPECT_EQ(g.text("device"), "Rowan\n 10");

  g.driver().advance(double(g.state().timeLimit) + 0.5);
  EXPECT_FALSE(round->gameStarted());  // ended by the clock
  EXPECT_TRUE(called("sendAnswer wordmix"));
  EXPECT_EQ(g.text("badgeText"), "waiting for player 1...");

  g.state().soundsMuted = "false";
  soundsPlayed("message");
  listener()->chatArrived("");  // equal to the line shown: nothing
  EXPECT_EQ(soundsPlayed("message"), 0);
  listener()->chatArrived("well done");
  listener()->chatArrived("");  // player two hears an emptied line too
  EXPECT_EQ(soundsPlayed("message"), 2);
}

TEST_F(AnagramLive, WordMixPlayerTwoFollowsTheNextComboRoundToTheLetters) {
  openLive("wordmix", /*playerOne=*/false, /*comboMatch=*/true);
  g.state().comboRound = 3;
  listener()->selectionArrived(wordIndex(Game::wordMix, 0));
  g.driver().advance(kRevealSeconds);
  g.press("submit");
  listener()->opponentAnswered("10");
  g.driver().frames(1);
  listener()->signalRaised(LiveSignal::nextRound);
  g.driver().frames(2);
  EXPECT_TRUE(called("signal nextRound wordmix"));
  EXPECT_EQ(g.state().comboRound, 4);
  EXPECT_EQ(g.state().deviceComboScore, 10);
  EXPECT_NE(g.device().scenes().find("letters"), nullptr);
  EXPECT_TRUE(called("liveRoundEnd wordmix"));
  EXPECT_TRUE(called("liveRoundStart letters"));
}

TEST_F(AnagramLive, WordMixPlayerOneHearsNoEmptiedChatLine) {
  openLive("wordmix", /*playerOne=*/true);
  g.state().soundsMuted = "false";
  soundsPlayed("message");
  listener()->chatArrived("hi");
  listener()->chatArrived("");
  // The emptied line still clears the text on screen; only its sound is left out, so two messages
  // give a count of 1.
  EXPECT_EQ(g.text("levelText"), "");
  EXPECT_EQ(soundsPlayed("message"), 1);
}

}  // namespace
}  // namespace quorvalle::anagrams
