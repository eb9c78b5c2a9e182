/*
 * Runs scoreConundrumRound on finished rounds built around the word PAINTERLY and compares the
 * outcome's labels, badges, streak, level and combo results with fixed values. One helper builds
 * the inputs from an answer, the earlier progress and the play mode, and tests adjust other inputs
 * on the result before scoring. The outcome carries its own updated progress, so one starting
 * progress can serve several rounds. The last test checks the level panel and level-up texts,
 * which need no round.
 */
#include "rounds/anagrams/conundrum_scoring.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorvalle::anagrams {
namespace {

using rounds::RoundResult;
using rounds::StreakEvent;

// PAINTER is listed although it has only seven letters, so its rejection shows that being in the
// dictionary is not enough. The transparent std::less<> lets inDict look up a string_view without
// building a std::string.
const std::set<std::string, std::less<>> kDict = {"PAINTERLY", "REPAINTLY", "PAINTER"};
bool inDict(std::string_view w) { return kDict.count(w) > 0; }

// The progress is taken by value and moved into the inputs, so a caller's own copy stays as it was
// and can be compared with the outcome or used for another round.
ConundrumRoundInputs round(std::string answer, ConundrumProgress progress = {},
                           const core::PlayMode& mode = {}) {
  ConundrumRoundInputs in;
  in.mode = mode;
  in.word = "PAINTERLY";
  in.answer = std::move(answer);
  in.secondsLeft = 12.7;
  in.inPlayerDictionary = inDict;
  in.progress = std::move(progress);
  // The daily challenge test expects this day back as the day last played.
  in.dayOfYear = 100;
  return in;
}

TEST(ConundrumScoring, AcceptanceRule) {
  struct Case {
    const char* answer;
    bool counts;
  };
  const Case cases[] = {
      {"PAINTERLY", true},   // the word itself
      {"REPAINTLY", true},   // another nine-letter arrangement the dictionary lists
      {"PAINTERYL", false},  // an arrangement the dictionary does not list
      {"PAINTER", false},    // fewer than nine letters, even a dictionary word
      {"", false},
  };
  for (const Case& c : cases) {
    // Each case starts from a default progress, so no points carry over from the case before.
    const ConundrumRoundOutcome out = scoreConundrumRound(round(c.answer));
    EXPECT_EQ(out.counted, c.counts) << c.answer;
    // The ten points go to one side or the other: an answer that does not count, the empty one
    // included, gives them to the device.
    EXPECT_EQ(out.yourScore, c.counts ? 10 : 0) << c.answer;
    EXPECT_EQ(out.deviceScore, c.counts ? 0 : 10) << c.answer;
    EXPECT_EQ(out.yourLabel, c.counts ? "You\n10" : "You\n0");
    EXPECT_EQ(out.deviceLabel, c.counts ? "Device\n0" : "Device\n10");
  }
}

TEST(ConundrumScoring, PercentageOnTheFirstRoundsOfALevel) {
  const ConundrumRoundOutcome won = scoreConundrumRound(round("PAINTERLY"));
  EXPECT_EQ(won.percentageLabel, "100%") << "10 points against 0: ten times the points";
  EXPECT_EQ(won.yourTotalLabel, "Your Conundrum \n Total 10");
  EXPECT_EQ(won.progress.conundrumsSolved, 1);
  // Starts from a default progress again, not from won.progress, so the player has 0 against the
  // device's 10.
  const ConundrumRoundOutcome lost = scoreConundrumRound(round(""));
  EXPECT_EQ(lost.percentageLabel, "0%");
  EXPECT_EQ(lost.deviceTotalLabel, "Device Conundrum \n Total 10");
  EXPECT_EQ(lost.progress.conundrumsNotSolved, 1);
}

TEST(ConundrumScoring, AWinGivesBadgesAndTheStreakALossEndsIt) {
  ConundrumProgress p;
  // Four wins in a row already, so solving this round makes the fifth, the one that brings the
  // reward event.
  p.streak = 4;
  const ConundrumRoundOutcome won = scoreConundrumRound(round("PAINTERLY", p));
  EXPECT_TRUE(won.conundrumBadges);
  // One solved conundrum is worth four badges, counted in the conundrum's own total and in the
  // overall one.
  EXPECT_EQ(won.progress.conundrumBadges, 4);
  EXPECT_EQ(won.progress.totalBadges, 4);
  EXPECT_EQ(won.streak.event, StreakEvent::reward);
  // The streak reward brings a notice here, so the level check waits for it; the lost round below
  // checks at once.
  EXPECT_EQ(won.levelCheck, LevelCheckMoment::afterStreakNotice);
  EXPECT_EQ(won.post, ConundrumPost::conundrumPercentage);
  // Uses p again, whose streak is still 4, so the 0 expected next comes from the loss.
  const ConundrumRoundOutcome lost = scoreConundrumRound(round("", p));
  EXPECT_EQ(lost.progress.streak, 0);
  EXPECT_FALSE(lost.conundrumBadges);
  EXPECT_EQ(lost.levelCheck, LevelCheckMoment::atOnce);
}

TEST(ConundrumScoring, LevelUpAtTwoHundredPointsAndOneHundredPercent) {
  struct Case {
    int yours, devices;  // before this solved round
    int level;
    bool hallOfFameReached;
    // The level reached, or empty when no level-up is due.
    std::optional<int> levelUp;
    bool hallOfFameDue;
  };
  // The solved round adds 10 to the player's total before the test is made, so 190 becomes 200.
  // Both conditions must hold: 200 against 210 has the points but not the percentage.
  const Case cases[] = {
      {190, 200, 1, false, 2, false},      // 200 against 200: exactly 100%
      {180, 200, 1, false, {}, false},     // 190: not yet
      {190, 210, 1, false, {}, false},     // 200 but 95%
      {190, 200, 4, false, 5, false},      // the top level is reached
      {190, 200, 5, false, {}, true},      // at the top: the hall of fame
      {190, 200, 5, true, {}, false},      // already there
      {190, 200, 3, true, {}, false},      // the hall-of-fame flag stops level-ups too
  };
  for (const Case& c : cases) {
    ConundrumProgress p;
    p.yourConundrumScore = c.yours;
    p.deviceConundrumScore = c.devices;
    p.conundrumLevel = c.level;
    p.conundrumHallOfFameReached = c.hallOfFameReached;
    const ConundrumRoundOutcome out = scoreConundrumRound(round("PAINTERLY", p));
    EXPECT_EQ(out.level.levelUp, c.levelUp) << c.yours << " level " << c.level;
    EXPECT_EQ(out.level.hallOfFameDue, c.hallOfFameDue) << c.yours << " level " << c.level;
    // A level-up starts both totals again from zero, and the label is made after that reset: it
    // reads 0%, not the 100% that earned the level.
    if (c.levelUp) {
      EXPECT_EQ(out.progress.yourConundrumScore, 0);
      EXPECT_EQ(out.progress.deviceConundrumScore, 0);
      EXPECT_EQ(out.percentageLabel, "0%");
    }
  }
}

// Seconds left count only for a solved round; whole seconds are compared.
TEST(ConundrumScoring, FastestRecordIsTheFastestSolve) {
  struct Case {
    const char* answer;
    double secondsLeft;
    core::PlayMode mode;
    int record;  // after the round, from 12 with "ABSOLUTES"
  };
  // The record is in seconds left, so a larger number is a quicker solve. 20.9 is cut to 20 and
  // beats 12, while 12.8 is cut to 12, a tie that keeps the earlier word. In free play and live
  // matches even 25 leaves the record alone.
  const Case cases[] = {
      {"PAINTERLY", 20.9, core::PlayMode{}, 20},
      {"", 29.5, core::PlayMode{}, 12},  // an empty answer submitted at once
      {"PAINTERLY", 12.8, core::PlayMode{}, 12},
      {"PAINTERLY", 25.0, core::PlayMode::of(core::Play::freePlay), 12},
      {"PAINTERLY", 25.0, core::PlayMode::of(core::Play::liveMatch), 12},
  };
  for (const Case& c : cases) {
    ConundrumProgress p;
    p.conundrumFastestTime = 12;
    p.conundrumFastestWord = "ABSOLUTES";
    ConundrumRoundInputs in = round(c.answer, p, c.mode);
    in.secondsLeft = c.secondsLeft;
    const ConundrumRoundOutcome out = scoreConundrumRound(in);
    EXPECT_EQ(out.progress.conundrumFastestTime, c.record) << c.answer << " " << c.secondsLeft;
    // No case sets a new record of exactly 12, so the number alone tells which word must be
    // stored.
    EXPECT_EQ(out.progress.conundrumFastestWord, c.record == 12 ? "ABSOLUTES" : "PAINTERLY");
  }
}

TEST(ConundrumScoring, ComboEndBadgesByTheFinalTotal) {
  struct Case {
    int before;  // the combo total before the conundrum, which the player solves (+10)
    ComboBadges badges;
    // Badges for the finished combo alone, without the four for the conundrum.
    int count;
    int perfect;
  };
  // With the last ten points the totals are 140, 141, 71 and 70. Perfect means exactly 140, so 141
  // drops to the lower award, and 70 itself earns nothing because that award needs more than 70.
  const Case cases[] = {{130, ComboBadges::perfect, 5, 1},
                        {131, ComboBadges::over70, 3, 0},
                        {61, ComboBadges::over70, 3, 0},
                        {60, ComboBadges::none, 0, 0}};
  for (const Case& c : cases) {
    ConundrumProgress p;
    p.yourComboScore = c.before;
    // The device gains nothing from a solved round, so this 7 must reach its overall combo total
    // unchanged.
    p.deviceComboScore = 7;
    p.yourTotalComboScore = 100;
    ConundrumRoundInputs in = round("PAINTERLY", p);
    in.mode.comboMatch = true;
    const ConundrumRoundOutcome out = scoreConundrumRound(in);
    EXPECT_EQ(out.comboBadges, c.badges) << c.before;
    EXPECT_EQ(out.progress.comboBadges, c.count);
    // For the perfect match this is 4 + 5 = 9.
    EXPECT_EQ(out.progress.totalBadges, 4 + c.count);
    EXPECT_EQ(out.progress.noOfPerfectScores, c.perfect);
    EXPECT_TRUE(out.comboDialog);
    EXPECT_EQ(out.progress.yourComboScore, c.before + 10);
    // The conundrum's points join the match before the match joins the overall total: from 130,
    // 100 + 140 = 240.
    EXPECT_EQ(out.progress.yourTotalComboScore, 100 + c.before + 10) << "the finished match";
    EXPECT_EQ(out.progress.deviceTotalComboScore, 7);
    EXPECT_EQ(out.progress.bestComboMatchScore, c.before + 10);
  }
}

TEST(ConundrumScoring, DailyComboChallengeBookkeeping) {
  // The answer is empty, so the day is recorded for a lost conundrum too, and only under the kind
  // that was played.
  ConundrumRoundInputs in = round("", {}, core::PlayMode::of(Challenge::advancedCombo));
  in.mode.comboMatch = true;
  const ConundrumRoundOutcome out = scoreConundrumRound(in);
  EXPECT_EQ(out.progress.lastPlayedAdvancedComboChallenge, 100);
  EXPECT_EQ(out.progress.lastPlayedComboChallenge, 0);
  EXPECT_EQ(out.post, ConundrumPost::comboChallengeScore);
}

TEST(ConundrumScoring, LiveMatchAndFreePlayScoreNothingElse) {
  ConundrumProgress p;
  p.streak = 2;
  p.yourGameScore = 30;
  ConundrumRoundInputs live = round("REPAINTLY", p, core::PlayMode::of(core::Play::liveMatch));
  live.mode.comboMatch = true;
  ConundrumRoundOutcome out = scoreConundrumRound(live);
  EXPECT_EQ(out.yourLabel, "You\n10");
  EXPECT_EQ(out.deviceLabel, "");
  // Comparing the whole progress, with the game score as the one permitted change, catches a
  // change to any compared field without naming each one.
  ConundrumProgress expected = p;
  expected.yourGameScore = 40;
  EXPECT_EQ(out.progress, expected) << "no level, badge, coin, streak or combo change";
  EXPECT_FALSE(out.comboDialog) << "the dialog waits for the opponent's answer";

  // A lost free-play round gives the device its ten points in the free-play total and the running
  // combo, but leaves the overall combo total, the unsolved count and the streak of 2 untouched.
  ConundrumRoundInputs free = round("", p, core::PlayMode::of(core::Play::freePlay));
  free.mode.comboMatch = true;
  out = scoreConundrumRound(free);
  EXPECT_EQ(out.progress.freePlayDeviceTotalScore, 10);
  EXPECT_EQ(out.progress.conundrumsNotSolved, 0);
  EXPECT_EQ(out.progress.streak, 2);
  EXPECT_EQ(out.progress.deviceComboScore, 10);
  EXPECT_EQ(out.progress.deviceTotalComboScore, 0);
  EXPECT_EQ(out.comboBadges, ComboBadges::none);
  EXPECT_TRUE(out.comboDialog);
  EXPECT_EQ(out.levelCheck, LevelCheckMoment::none);
  EXPECT_EQ(out.percentageLabel, "0%");
  EXPECT_EQ(out.yourTotalLabel, "Free Play \n Your Total 0");
}

TEST(ConundrumLevelTexts, PanelAndNotices) {
  // The same level gives two wordings, one for the end of a round and one for when the definition
  // is closed, down to the line break and the spacing.
  EXPECT_EQ(conundrumLevelPanel(2, false, false, LevelPanelMoment::afterRound).text,
            "Conundrum Level 2 To advance to Level 3 You require a score greater than 200 and "
            "percentage of at least 100% , you can reset levels in stats menu");
  EXPECT_EQ(conundrumLevelPanel(2, false, false, LevelPanelMoment::definitionClosed).text,
            "To advance to Level 3 You require a score greater than 200 \n and percentage of at "
            "least 100%, you can reset levels in stats menu");
  // With the other arguments equal, the third one selects the button: false expects the rate
  // button, true the word lover button.
  EXPECT_TRUE(conundrumLevelPanel(5, true, false, LevelPanelMoment::afterRound).rateButton);
  EXPECT_TRUE(conundrumLevelPanel(5, true, true, LevelPanelMoment::afterRound).wordLoverButton);
  // The first 35 characters end inside the word "Level", so only the opening wording is compared.
  EXPECT_EQ(conundrumLevelUpNotice(3).substr(0, 35), "You have advanced to \n Conundrum Le");
  EXPECT_NE(conundrumLevelUpNotice(5).find("Glyphmere HALL OF FAME"), std::string::npos);
}

}  // namespace
}  // namespace quorvalle::anagrams
