#include "rounds/anagrams/word_mix_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/scene.h"
#include "rounds/testing/round_scene_test.h"

namespace quorvalle::anagrams {
namespace {

using rounds::testing::RoundTestDevice;
using ::testing::HasSubstr;

class WordMixRound : public rounds::testing::RoundSceneTest<WordMixScene> {
 protected:
  WordMixRound() : RoundSceneTest({"wordmix", "wordMixButton", 8}) {}

  std::string word() { return scene()->word(); }
  std::string slots() { return row("answer"); }
  void solve() {
    g.driver().advance(revealSeconds());
    ASSERT_TRUE(scene()->gameStarted());
    typeOnTiles(word());
    g.press("submit");
  }
};

TEST_F(WordMixRound, AWholeSeededRoundSolvedThenPlayAgain) {
  openRound();
  const std::string w = word();
  ASSERT_EQ(w.size(), 8u);
  EXPECT_NE(scene()->shuffledWord(), w);
  EXPECT_TRUE(g.visible("instructions"));
  EXPECT_EQ(g.text("instructions").find(w), std::string::npos);  // the clue never spells the answer
  g.driver().advance(0.2);
  EXPECT_EQ(g.driver().picture("place0").value_or(""), kBlue);
  EXPECT_EQ(g.driver().picture("place1").value_or(""), kWhite);
  g.driver().advance(3.4);
  ASSERT_TRUE(scene()->gameStarted());
  EXPECT_EQ(slots(), "");  // no free letters in the word mix
  typeOnTiles(w.substr(0, 3));
  g.press("backspace");
  EXPECT_EQ(slots(), w.substr(0, 2));
  g.press("clear");
  EXPECT_EQ(slots(), "");
  typeOnTiles(w);
  g.driver().advance(2);
  g.press("submit");
  EXPECT_EQ(g.text("you"), "You\n5");
  EXPECT_EQ(g.text("device"), "Device\n0");
  EXPECT_EQ(g.text("yourscore"), "Your Wordmix \n Total 5");
  EXPECT_EQ(g.text("percentage"), "50%");  // 5 × 10 with the device at 0
  EXPECT_EQ(g.prefs->getInt("yourWordmixScore", -1), 5);
  EXPECT_EQ(g.prefs->getInt("wordmixSolved", -1), 1);
  EXPECT_EQ(g.prefs->getInt("wordmixBadges", -1), 1);
  EXPECT_EQ(g.prefs->getInt("wordmixFastestTime", -1), 27);
  EXPECT_EQ(g.prefs->getString("wordmixFastestWord", ""), w);
  EXPECT_EQ(g.text("badgeText"), "You have solved the wordmix and earned 1 badge");
  EXPECT_TRUE(g.visible("playAgain"));
  EXPECT_FALSE(g.visible("nextRound"));

  g.press("badgeOk");  // the badge notice holds presses until its OK
  g.press("playAgain");
  g.driver().advance(revealSeconds());
  ASSERT_TRUE(scene()->gameStarted());
  g.driver().advance(27);
  EXPECT_TRUE(scene()->gameStarted());
  g.driver().advance(3.1);  // the clock submits at 0
  EXPECT_FALSE(scene()->gameStarted());
  EXPECT_EQ(g.text("you"), "You\n0");
  EXPECT_EQ(g.text("device"), "Device\n5");
  EXPECT_EQ(g.prefs->getInt("wordmixNotSolved", -1), 1);
}

// A solved word mix was never shown (the answer row stayed hidden behind its replayed animation),
// and a timed-out one wrote its answer over the clue, which stays on the board after the round.
TEST_F(WordMixRound, TheSolvedWordShowsInTheAnswerRowAndATimedOutAnswerBesideTheClue) {
  openRound();
  const std::string w = word();
  solve();
  EXPECT_TRUE(g.visible("answerArea"));
  EXPECT_EQ(slots(), w);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(g.visible("answer" + std::to_string(i))) << i;
  EXPECT_FALSE(g.visible("answerWord"));
  auto* row = g.driver().find("answerArea")->get<engine::Animator>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->currentState(), "solved");
  EXPECT_TRUE(row->isPlaying());

  g.press("badgeOk");
  g.press("playAgain");
  g.driver().advance(revealSeconds() + 30.1);  // the clock runs out
  ASSERT_FALSE(scene()->gameStarted());
  EXPECT_FALSE(g.visible("answerArea"));
  EXPECT_TRUE(g.visible("answerWord"));
  EXPECT_EQ(g.text("answerWord"), word());
  ASSERT_TRUE(g.visible("instructions"));
  const engine::Rect clue = g.driver().find("instructions")->worldRect();
  const engine::Rect answer = g.driver().find("answerWord")->worldRect();
  EXPECT_TRUE(answer.y >= clue.y + clue.h || answer.y + answer.h <= clue.y)
      << "the answer at y " << answer.y << " meets the clue at y " << clue.y << ".." << clue.y + clue.h;
  // Nor do the round's result texts lie over the answer.
  for (const char* t : {"you", "device", "yourscore", "devicescore", "percentage"}) {
    const engine::Rect r = g.driver().find(t)->worldRect();
    EXPECT_GE(r.y, answer.y + answer.h) << t;
  }
}

TEST_F(WordMixRound, AHintCostsTenCoinsAndWithoutThemOpensTheDialog) {
  openRound();
  g.driver().advance(revealSeconds());
  const std::string w = word();
  g.press("hint");
  EXPECT_EQ(slots(), w.substr(0, 1));
  EXPECT_EQ(g.prefs->getInt("totalCoins", -1), 40);
  g.state().totalCoins = 9;
  g.press("hint");
  EXPECT_TRUE(g.visible("buyCoinsAlert"));
  EXPECT_THAT(g.text("buyCoinsText"), HasSubstr("You need 10 coins for a hint"));
  EXPECT_EQ(slots(), w.substr(0, 1));
}

// The fifth win in a row pays its 20 coins at once, with the word mix's own notice.
TEST_F(WordMixRound, TheFifthWinInARowAddsTwentyCoinsAtOnce) {
  openRound();
  g.state().streak = 4;
  const int before = g.state().totalCoins;
  solve();
  EXPECT_EQ(g.state().totalCoins, before + 20);
  EXPECT_EQ(g.prefs->getInt("totalCoins", -1), before + 20);
  EXPECT_EQ(g.state().streak, 0);
  EXPECT_TRUE(g.visible("coinsAlert"));
  EXPECT_EQ(g.text("coinsAlertText"), "You have beaten your device 5 times in a row, you have received 20 coins");
  g.press("coinsAlertOK");
  EXPECT_EQ(g.state().totalCoins, before + 20);  // nothing more counts up
}

// A solved word mix's badge notice played the hint sound, not the badges sound. The win effect's
// coin comes first, the badges sound with the notice, then the win streak's coin (and at the fifth
// win its second coin as the 20 coins are paid).
TEST_F(WordMixRound, ASolvedWordMixPlaysTheBadgesSoundWithItsNotice) {
  struct Case {
    int streakBefore;
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {0, {"coin", "badges", "coin"}},
      {2, {"coin", "badges", "coin"}},  // the third win's notice
      {4, {"coin", "badges", "coin", "coin"}},
  };
  openRound();
  auto& sink = dynamic_cast<engine::RecordingAudioSink&>(g.device().audio());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.streakBefore);
    g.state().streak = c.streakBefore;
    g.driver().advance(revealSeconds());
    ASSERT_TRUE(scene()->gameStarted());
    typeOnTiles(word());
    sink.clear();
    g.press("submit");
    std::vector<std::string> played;
    for (const std::string& e : sink.events())
      if (e.starts_with("oneshot ")) played.push_back(e.substr(e.rfind(' ') + 1));
    EXPECT_EQ(played, c.sounds);
    EXPECT_TRUE(g.visible("badgeNotice"));
    for (const char* ok : {"coinsAlertOK", "badgeOk"})
      if (g.visible(ok)) g.press(ok);
    g.press("playAgain");
  }
}

class WordMixCombo : public WordMixRound {
 protected:
  void beforeOpening() override {
    auto& s = g.state();
    s.comboMatch = true;
    s.comboRound = 3;  // the first word mix of the match
    s.yourComboScore = 20;
    s.deviceComboScore = 10;
  }
};

TEST_F(WordMixCombo, TheNextRoundIsALettersRoundWithTheWordMixInTheTotals) {
  openRound();
  EXPECT_EQ(g.text("level"), "Round 4");
  solve();
  EXPECT_FALSE(g.visible("playAgain"));
  EXPECT_TRUE(g.visible("nextRound"));
  EXPECT_TRUE(g.visible("exitCombo"));
  EXPECT_EQ(g.state().yourComboScore, 25);
  g.press("badgeOk");  // the badge notice holds presses until its OK
  g.press("nextRound");
  g.driver().frames(2);
  EXPECT_EQ(g.state().comboRound, 4);
  EXPECT_NE(g.device().scenes().find("letters"), nullptr);
}

TEST_F(WordMixCombo, ExitComboEndsTheMatchAndTheDailyChallenge) {
  openRound();
  g.state().setDailyChallenge(Challenge::advancedCombo);
  g.driver().advance(revealSeconds());
  g.press("exitCombo");
  g.driver().frames(2);
  EXPECT_FALSE(g.state().comboMatch);
  EXPECT_FALSE(g.state().dailyChallenge() == Challenge::advancedCombo);
  EXPECT_EQ(g.state().comboRound, 0);
  EXPECT_NE(g.device().scenes().find("menu"), nullptr);
}

}  // namespace
}  // namespace quorvalle::anagrams
