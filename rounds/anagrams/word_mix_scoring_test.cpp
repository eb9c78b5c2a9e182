/*
 * Checks word mix scoring and the clue lookup purely through values, with no scene or stored
 * state. The scoring tests build their inputs with one helper and read the returned outcome, whose
 * progress is a changed copy. That lets a test score the same starting progress several times,
 * each call beginning from the same numbers.
 */
#include "rounds/anagrams/word_mix_scoring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvalle::anagrams {
namespace {

using rounds::StreakEvent;

// The word is fixed, so the answer alone decides whether the round is solved. Left out, the
// progress starts with every count at 0.
WordMixRoundInputs round(std::string answer, WordMixProgress progress = {},
                         const core::PlayMode& mode = {}) {
  WordMixRoundInputs in;
  in.mode = mode;
  in.word = "ABSOLUTE";
  in.answer = std::move(answer);
  // The fraction matters to the fastest-record test: the record is a whole number, so 20.4 is kept
  // as 20.
  in.secondsLeft = 20.4;
  in.progress = std::move(progress);
  return in;
}

TEST(WordMixScoring, OnlyTheExactWordCounts) {
  struct Case {
    const char* answer;
    core::PlayMode mode;
    int yours, devices;
  };
  // A wrong answer gives the device 5 in the default mode but 0 in a live match, where the device
  // does not score.
  const Case cases[] = {
      {"ABSOLUTE", core::PlayMode{}, 5, 0},
      {"ABLUTOSE", core::PlayMode{}, 0, 5},  // another word of the letters
      {"", core::PlayMode{}, 0, 5},
      {"ABSOLUTE", core::PlayMode::of(core::Play::liveMatch), 10, 0},
      {"ABLUTOSE", core::PlayMode::of(core::Play::liveMatch), 0, 0},
  };
  for (const Case& c : cases) {
    const WordMixRoundOutcome out = scoreWordMixRound(round(c.answer, {}, c.mode));
    EXPECT_EQ(out.yourScore, c.yours) << c.answer;
    EXPECT_EQ(out.deviceScore, c.devices) << c.answer;
    EXPECT_EQ(out.yourLabel, "You\n" + std::to_string(c.yours));
  }
}

TEST(WordMixScoring, PercentageLabel) {
  struct Case {
    int yours, devices;  // before the round
    const char* answer;
    const char* label;
  };
  // The label compares the player's total with the device's, not with the sum of both: 5 against
  // 10 is 50%, where a share of all 15 points would be 33%. The first row also covers a device
  // total of 0.
  const Case cases[] = {{5, 0, "ABSOLUTE", "100%"},  // 10 against 0
                        {5, 5, "", "50%"},           // 5 against 10
                        {0, 0, "", "0%"}};
  for (const Case& c : cases) {
    WordMixProgress p;
    p.yourWordmixScore = c.yours;
    p.deviceWordmixScore = c.devices;
    EXPECT_EQ(scoreWordMixRound(round(c.answer, p)).percentageLabel, c.label) << c.yours;
  }
}

// The time is what was left on the clock, so a larger number is a faster solve: 20 replaces 15,
// and the word changes with it. An unsolved round and a free-play solve both leave 15 in place.
TEST(WordMixScoring, FastestRecordIsTheFastestSolve) {
  WordMixProgress p;
  p.wordmixFastestTime = 15;
  p.wordmixFastestWord = "ANTELOPE";
  WordMixRoundOutcome out = scoreWordMixRound(round("ABSOLUTE", p));
  EXPECT_EQ(out.progress.wordmixFastestTime, 20);
  EXPECT_EQ(out.progress.wordmixFastestWord, "ABSOLUTE");
  EXPECT_EQ(scoreWordMixRound(round("", p)).progress.wordmixFastestTime, 15);
  EXPECT_EQ(scoreWordMixRound(round("ABSOLUTE", p, core::PlayMode::of(core::Play::freePlay)))
                .progress.wordmixFastestTime,
            15);
}

TEST(WordMixScoring, TheFifthWinInARowPaysTwentyCoins) {
  WordMixProgress p;
  p.streak = 4;
  const WordMixRoundOutcome out = scoreWordMixRound(round("ABSOLUTE", p));
  EXPECT_TRUE(out.badge);
  EXPECT_EQ(out.progress.wordmixBadges, 1);
  EXPECT_EQ(out.streak.event, StreakEvent::reward);
  EXPECT_EQ(out.streak.coins, 20);
  EXPECT_EQ(out.progress.streak, 0);
  // The same starting streak of 4 also ends at 0 after a loss, but by the reset and not by a
  // reward.
  EXPECT_EQ(scoreWordMixRound(round("", p)).progress.streak, 0);
}

TEST(WordMixScoring, CombosFreePlayAndLiveMatches) {
  WordMixProgress p;
  p.yourComboScore = 20;
  p.streak = 2;
  // Free play moves the free-play total from 0 to 5 and the combo total from 20 to 25, while the
  // word mix total and the streak of 2 stay put.
  WordMixRoundInputs in = round("ABSOLUTE", p, core::PlayMode::of(core::Play::freePlay));
  in.mode.comboMatch = true;
  WordMixRoundOutcome out = scoreWordMixRound(in);
  EXPECT_EQ(out.progress.yourComboScore, 25) << "a free-play combo still adds the round";
  EXPECT_EQ(out.progress.freePlayYourTotalScore, 5);
  EXPECT_EQ(out.progress.yourWordmixScore, 0);
  EXPECT_EQ(out.progress.streak, 2);
  EXPECT_FALSE(out.badge);
  EXPECT_EQ(out.percentageLabel, "100%");

  // The inputs still hold a combo total of 20, because the first call added its 5 to the outcome's
  // copy.
  in.mode = core::PlayMode::of(core::Play::liveMatch);
  out = scoreWordMixRound(in);
  EXPECT_EQ(out.progress.yourComboScore, 20) << "a live combo adds the round at the next round";
  EXPECT_EQ(out.progress.yourGameScore, 10);
}

TEST(WordMixClue, FromTheDictionaryOrThePreviousClue) {
  const std::vector<std::string_view> wordlist = {"ABSOLUTE", "ANTELOPE"};
  // ANTELOPE is listed with an empty definition, so its clue becomes empty; ZUCCHINI is not
  // listed, so the old clue stays.
  const std::vector<std::string_view> deflist = {"[adj]  ABSOLUTE, also   complete", ""};
  EXPECT_EQ(wordMixRoundClue("ABSOLUTE", wordlist, deflist, "old"), " complete");
  EXPECT_EQ(wordMixRoundClue("ANTELOPE", wordlist, deflist, "old"), "");
  EXPECT_EQ(wordMixRoundClue("ZUCCHINI", wordlist, deflist, "old"), "old");
}

}  // namespace
}  // namespace quorvalle::anagrams
