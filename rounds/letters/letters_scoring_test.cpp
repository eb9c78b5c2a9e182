/*
 * Checks the letters scoring rules and whole round outcomes with GoogleTest, using a small fixed
 * dictionary and hand-built search results. Most tests take a ready set of inputs from one helper,
 * change the mode, profile, search or draw, score the round and compare the returned values. Since
 * scoring leaves its inputs alone, a test can score the same inputs again after changing one
 * field.
 */
#include "rounds/letters/letters_scoring.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorvalle::letters {
namespace {

using rounds::RoundResult;
using rounds::StreakEvent;

// The transparent comparator lets count take a string_view without building a string. RSTAINERS is
// deliberately absent: it has nine letters like STRAINERS but is not a word here.
const std::set<std::string, std::less<>> kDict = {"CAT",      "CART",      "CARTS",   "CRATES",
                                                  "PAINTER",  "PAINTERS",  "STEAM",   "TEAMS",
                                                  "MASTER",   "STREAMS",   "ARTISTES", "STRAINERS"};
bool inDict(std::string_view w) { return kDict.count(w) > 0; }

LettersSearchResult searchFound(std::initializer_list<const char*> words) {
  LettersSearchResult r;
  // The slot is the length minus 3, so CAT goes to 0 and ARTISTES to 5. Words need at least three
  // letters, or the unsigned subtraction wraps; a second word of the same length replaces the
  // first.
  for (const char* w : words) r.words[std::string_view(w).size() - 3] = w;
  return r;
}

// A round against the device at level 1, where r = 0 makes the device play its six-letter word
// for a player's seven (and the player's word a new longest word unless set otherwise).
LettersRoundInputs round(std::string typed, LettersProgress progress = {}) {
  // The default profile has no longest word, so any scoring word earns a badge, and a badge
  // suppresses the level check that follows the badge step. Tests that need that check set
  // longestWordSoFar to STRAINERS.
  LettersRoundInputs in;
  in.mode = core::PlayMode{};
  in.typedWord = std::move(typed);
  in.search = searchFound({"CAT", "CART", "STEAM", "CRATES", "STREAMS", "ARTISTES"});
  in.deviceDraw = 0;
  in.inPlayerDictionary = inDict;
  in.progress = progress;
  in.dayOfYear = 100;
  return in;
}

TEST(LetterScore, LengthEighteenForNineZeroForTheRest) {
  struct Case {
    const char* word;
    bool inDictionary;
    int score;
  };
  // Pairs STRAINERS with both dictionary answers, so the 18 is shown to depend on membership and
  // not on length alone.
  const Case cases[] = {{"STRAINERS", true, 18}, {"ARTISTES", true, 8}, {"CAT", true, 3},
                        {"STRAINERS", false, 0}, {"", true, 0},         {"No Word", false, 0}};
  for (const Case& c : cases) EXPECT_EQ(letterScore(c.word, c.inDictionary), c.score) << c.word;
  EXPECT_EQ(wordLabel("CART", 4), "CART : 4");
  EXPECT_EQ(wordLabel("", 0), "No Word : 0");
}

TEST(Percentage, ZeroTotalsAndTheLabel) {
  EXPECT_EQ(letterPercentage(0, 0), 100.0);  // two zero totals show 100%
  EXPECT_EQ(letterPercentage(0, 40), 0.0);
  EXPECT_EQ(letterPercentage(12, 0), 100.0);
  // The quotient 66.67 is not exact in binary, hence the tolerant comparison; the other
  // percentages here come out exact.
  EXPECT_DOUBLE_EQ(letterPercentage(200, 300), 200.0 * 100 / 300);
  EXPECT_EQ(freePlayPercentage(0, 0), 0.0);
  EXPECT_EQ(freePlayPercentage(7, 0), 700.0);
  EXPECT_EQ(freePlayPercentage(9, 12), 75.0);
  EXPECT_EQ(percentageLabel(66.99), "66%");
  EXPECT_EQ(percentageLabel(100.0), "100%");
}

// Plays 7 against 6 from an empty profile: 700 / 6 is 116.67, cut to 116%. The new longest word
// skips the first level check, so the atOnce seen here comes from the one at the end of the coin
// step.
TEST(ScoreLettersRound, AWinAgainstTheDevice) {
  const LettersRoundOutcome out = scoreLettersRound(round("PAINTER"));
  EXPECT_EQ(out.answer, "PAINTER");
  EXPECT_EQ(out.yourScore, 7);
  EXPECT_EQ(out.yourWordLabel, "PAINTER : 7");
  EXPECT_EQ(out.deviceWord, "CRATES");
  EXPECT_EQ(out.deviceScore, 6);
  EXPECT_EQ(out.deviceWordLabel, "CRATES : 6");
  EXPECT_EQ(out.result, RoundResult::win);
  EXPECT_EQ(out.progress.yourLetterScore, 7);
  EXPECT_EQ(out.progress.deviceLetterScore, 6);
  EXPECT_EQ(out.progress.yourTotalScore, 7);
  EXPECT_EQ(out.percentageLabel, "116%");
  EXPECT_TRUE(out.badges.longestWord);
  EXPECT_EQ(out.progress.longestWordSoFar, "PAINTER");
  EXPECT_EQ(out.progress.letterBadges, 1);
  EXPECT_EQ(out.progress.totalBadges, 1);
  EXPECT_EQ(out.streak.streak, 1);
  EXPECT_EQ(out.progress.streak, 1);
  EXPECT_EQ(out.levelCheck, LevelCheckMoment::atOnce);
  EXPECT_FALSE(out.level.levelUp);
  EXPECT_FALSE(out.postsResult);
  EXPECT_FALSE(out.dictionaryChallengeOffered);
}

// The level thresholds are reached exactly: 200 points and 100 % (a draw, 7 against 7: at level 2
// a player's 7 with r = 4 leaves the device its longest word).
TEST(ScoreLettersRound, LevelUpAtExactlyOneHundredPercentAndTwoHundred) {
  // The round adds 7 to each side, giving 200 against 200. The record is already nine letters
  // long, so no badge is earned and a check also runs on the old totals, where 193 is too low; the
  // check after the totals is the one that advances.
  LettersProgress p;
  p.letterLevel = 2;
  p.yourLetterScore = 193;
  p.deviceLetterScore = 193;
  p.dpercentage = 100;
  p.longestWordSoFar = "STRAINERS";
  LettersRoundInputs in = round("PAINTER", p);
  in.search = searchFound({"CAT", "CART", "STEAM", "MASTER", "STREAMS"});
  in.deviceDraw = 4;
  const LettersRoundOutcome out = scoreLettersRound(in);
  ASSERT_EQ(out.deviceWord, "STREAMS");
  EXPECT_EQ(out.result, RoundResult::draw);
  EXPECT_EQ(out.level.levelUp, 3);
  EXPECT_EQ(out.progress.letterLevel, 3);
  EXPECT_EQ(out.progress.yourLetterScore, 0);
  EXPECT_EQ(out.progress.deviceLetterScore, 0);
  EXPECT_EQ(out.percentageLabel, "0%");
  EXPECT_EQ(out.levelCheck, LevelCheckMoment::atOnce);
  EXPECT_EQ(out.progress.streak, 0);

  // One point short, or a hair under 100 %, and nothing happens.
  in.progress.yourLetterScore = 192;
  EXPECT_FALSE(scoreLettersRound(in).level.levelUp);
  // The score now reaches 200, but the device reaches 201, so the percentage of 99.5 alone holds
  // the level back.
  in.progress.yourLetterScore = 193;
  in.progress.deviceLetterScore = 194;
  EXPECT_FALSE(scoreLettersRound(in).level.levelUp);
}

TEST(ScoreLettersRound, StreakNoticeAtThreeDefersTheLevelCheck) {
  LettersProgress p;
  p.streak = 2;
  // The badge matters: without it the check after the badges would run first and fix the moment as
  // atOnce, and the streak notice could no longer defer it.
  const LettersRoundOutcome out = scoreLettersRound(round("PAINTER", p));  // earns a badge
  EXPECT_EQ(out.streak.event, StreakEvent::notice);
  EXPECT_EQ(out.progress.streak, 3);
  EXPECT_EQ(out.levelCheck, LevelCheckMoment::afterStreakNotice);
  EXPECT_EQ(out.progress.totalCoins, 0);  // the notice pays nothing yet
}

TEST(ScoreLettersRound, FifthWinPaysTwentyCoinsAndRestartsTheStreak) {
  LettersProgress p;
  // Four wins stand before this round, so the win is the fifth. The streak step returns 0 for the
  // new streak and reports the 20 coins in its own result, leaving totalCoins at 31.
  p.streak = 4;
  p.totalCoins = 31;
  p.longestWordSoFar = "STRAINERS";  // no badge: the level check runs after the badges, at once
  const LettersRoundOutcome out = scoreLettersRound(round("PAINTER", p));
  EXPECT_EQ(out.streak.event, StreakEvent::reward);
  EXPECT_EQ(out.streak.coins, 20);
  EXPECT_EQ(out.progress.streak, 0);
  EXPECT_EQ(out.progress.totalCoins, 31);  // the 20 are counted up by the scene, one per frame
  EXPECT_EQ(out.levelCheck, LevelCheckMoment::atOnce);
}

TEST(ScoreLettersRound, ADailyWinPaysTwoCoinsAtOnceAndKeepsTheStreak) {
  for (const core::PlayMode& mode :
       {core::PlayMode::of(Challenge::letters), core::PlayMode::of(Challenge::advancedLetters)}) {
    LettersProgress p;
    // A streak of 2 would become 3 and raise the notice if the streak step ran, so the unchanged 2
    // and the event of none show that it was skipped.
    p.streak = 2;
    p.totalCoins = 10;
    LettersRoundInputs in = round("PAINTER", p);
    in.mode = mode;
    const LettersRoundOutcome out = scoreLettersRound(in);
    EXPECT_EQ(out.result, RoundResult::win);
    EXPECT_EQ(out.coinsAtOnce, 2);
    EXPECT_EQ(out.progress.totalCoins, 12);
    EXPECT_EQ(out.progress.streak, 2);
    EXPECT_EQ(out.streak.event, StreakEvent::none);
    EXPECT_TRUE(out.postsResult);
    // A badge was earned, so this round has no level check at all.
    EXPECT_EQ(out.levelCheck, LevelCheckMoment::none);
    // Only the date that belongs to the challenge played takes the day, 100 from the helper; the
    // other stays at 0.
    const bool advanced = mode.dailyChallenge() == Challenge::advancedLetters;
    EXPECT_EQ(out.progress.lastPlayedLetterChallenge, advanced ? 0 : 100);
    EXPECT_EQ(out.progress.lastPlayedAdvancedLetterChallenge, advanced ? 100 : 0);
  }
}

// A combo challenge win counts toward the streak like an ordinary one.
TEST(ScoreLettersRound, AComboChallengeWinCountsTowardTheStreak) {
  LettersRoundInputs in = round("PAINTER");
  in.mode = core::PlayMode::of(Challenge::combo);
  // This flag, not the challenge alone, sends the scores to the combo totals: 20 + 7 is 27 for the
  // player and 0 + 6 is 6 for the device.
  in.mode.comboMatch = true;
  in.progress.yourComboScore = 20;
  const LettersRoundOutcome out = scoreLettersRound(in);
  EXPECT_EQ(out.coinsAtOnce, 0);
  EXPECT_EQ(out.progress.streak, 1);
  EXPECT_EQ(out.progress.yourComboScore, 27);
  EXPECT_EQ(out.progress.deviceComboScore, 6);
}

// A daily win with a badge skipped the level check; the next round, a loss, checks the totals
// left from it before it adds its own.
TEST(ScoreLettersRound, ALossChecksTheLevelOnTheTotalsBeforeTheRound) {
  LettersProgress p;
  p.yourLetterScore = 205;
  p.deviceLetterScore = 190;
  // The percentage must be seeded, about 107.9 here, because the first check of a loss reads the
  // stored value before recordTotals recomputes it. Left at 0, the check would fail and the level
  // would stay at 1.
  p.dpercentage = letterPercentage(205, 190);
  p.longestWordSoFar = "STRAINERS";
  const LettersRoundOutcome out = scoreLettersRound(round("CAT", p));
  EXPECT_EQ(out.result, RoundResult::loss);
  EXPECT_EQ(out.level.levelUp, 2);
  // The level-up reset the letter scores; this round's points then start the new level.
  EXPECT_EQ(out.progress.yourLetterScore, 3);
  // Compared with the round's own device score, so the test does not depend on which word the
  // device picks against a three-letter answer.
  EXPECT_EQ(out.progress.deviceLetterScore, out.deviceScore);
  // The "0%" written at the level-up is replaced when the totals are recorded afterwards, so the
  // label shows the new level's first round.
  EXPECT_EQ(out.percentageLabel, percentageLabel(letterPercentage(3, out.deviceScore)));
}

TEST(ScoreLettersRound, ADrawResetsTheStreakAndEarnsNoCoins) {
  LettersProgress p;
  p.streak = 4;
  p.totalCoins = 5;
  p.longestWordSoFar = "STRAINERS";
  LettersRoundInputs in = round("CRATES", p);
  // MASTER takes the six-letter slot in place of CRATES, so the device ties at 6 with a different
  // word: scores decide the result, not the words.
  in.search = searchFound({"CAT", "CART", "STEAM", "MASTER"});
  in.deviceDraw = 3;  // level 1, a player's 6, r 3: the six-letter word
  const LettersRoundOutcome out = scoreLettersRound(in);
  ASSERT_EQ(out.deviceWord, "MASTER");
  EXPECT_EQ(out.result, RoundResult::draw);
  EXPECT_EQ(out.progress.streak, 0);
  EXPECT_EQ(out.progress.totalCoins, 5);
  EXPECT_EQ(out.streak.event, StreakEvent::none);
}

// A typed text that is not a word keeps the answer for the dictionary challenge but, scoring 0,
// earns no badge: neither a longer longest word nor the nine-letter badges.
TEST(ScoreLettersRound, BadgesNeedAWordThatScores) {
  // At nine letters RSTAINERS would beat CART and also earn the nine-letter badges if length were
  // enough, so both awards are put to the test at once.
  LettersProgress p;
  p.longestWordSoFar = "CART";
  const LettersRoundOutcome out = scoreLettersRound(round("RSTAINERS", p));
  EXPECT_EQ(out.answer, "RSTAINERS");
  EXPECT_EQ(out.yourScore, 0);
  EXPECT_EQ(out.yourWordLabel, "RSTAINERS : 0");
  EXPECT_TRUE(out.dictionaryChallengeOffered);
  EXPECT_FALSE(out.badges.any());
  EXPECT_EQ(out.progress.longestWordSoFar, "CART");
  EXPECT_EQ(out.progress.letterBadges, 0);
}

TEST(ScoreLettersRound, ANewNineLetterRecordEarnsSixBadges) {
  LettersProgress p;
  // Eight letters, so STRAINERS sets a record and uses all nine: 1 + 5 is 6, taking the letter
  // badges from 4 to 10 and the total from 10 to 16.
  p.longestWordSoFar = "PAINTERS";
  p.letterBadges = 4;
  p.totalBadges = 10;
  const LettersRoundOutcome out = scoreLettersRound(round("STRAINERS", p));
  EXPECT_EQ(out.yourScore, 18);
  EXPECT_TRUE(out.badges.longestWord);
  EXPECT_TRUE(out.badges.allNine);
  EXPECT_EQ(out.badges.count(), 6);
  EXPECT_EQ(out.badges.notice(), kNineLetterBadgeText);
  EXPECT_EQ(out.progress.letterBadges, 10);
  EXPECT_EQ(out.progress.totalBadges, 16);
  EXPECT_EQ(out.progress.longestWordSoFar, "STRAINERS");
  // Another nine-letter word later: 5 badges, the record stays.
  const LettersRoundOutcome again = scoreLettersRound(round("STRAINERS", out.progress));
  // Nine against nine is not longer, so only the 5 remain.
  EXPECT_FALSE(again.badges.longestWord);
  EXPECT_EQ(again.badges.count(), 5);
}

// Where the dictionary challenge is not offered, a non-word becomes no word.
TEST(ScoreLettersRound, NonWordsBecomeNoWordWithoutTheChallenge) {
  for (const core::PlayMode& mode :
       {core::PlayMode::ofPostedGame(Game::letters), core::PlayMode::of(Challenge::letters),
        core::PlayMode::of(Challenge::advancedLetters), core::PlayMode::of(Challenge::combo),
        core::PlayMode::of(Challenge::advancedCombo)}) {
    LettersRoundInputs in = round("RSTAINERS");
    in.mode = mode;
    const LettersRoundOutcome out = scoreLettersRound(in);
    EXPECT_EQ(out.answer, "");
    EXPECT_EQ(out.yourWordLabel, "No Word : 0");
    EXPECT_FALSE(out.dictionaryChallengeOffered);
  }
  // The opposite case: an ordinary round and free play both keep the text and offer the challenge.
  for (const core::PlayMode& mode : {core::PlayMode{}, core::PlayMode::of(core::Play::freePlay)}) {
    LettersRoundInputs in = round("RSTAINERS");
    in.mode = mode;
    EXPECT_TRUE(scoreLettersRound(in).dictionaryChallengeOffered);
  }
}

TEST(ScoreLettersRound, FreePlayKeepsItsOwnTotalsOnly) {
  LettersProgress p;
  // The streak of 2 and the empty longest word are there to be disturbed: an ordinary win would
  // move the streak to 3 and earn a badge, so their staying put shows that the round ended after
  // the free-play totals.
  p.streak = 2;
  p.freePlayYourTotalScore = 10;
  LettersRoundInputs in = round("PAINTER", p);
  in.mode = core::PlayMode::of(core::Play::freePlay);
  const LettersRoundOutcome out = scoreLettersRound(in);
  EXPECT_EQ(out.progress.freePlayYourTotalScore, 17);
  EXPECT_EQ(out.progress.freePlayDeviceTotalScore, 6);
  // 17 against 6 is 1700 / 6, or 283.3, cut to 283.
  EXPECT_EQ(out.percentageLabel, "283%");
  EXPECT_EQ(out.progress.yourLetterScore, 0);
  EXPECT_EQ(out.progress.streak, 2);
  EXPECT_FALSE(out.badges.any());
  EXPECT_EQ(out.levelCheck, LevelCheckMoment::none);
}

TEST(ScoreLettersRound, LiveMatchSendsTheWordAndKeepsTheMatchTotal) {
  // An empty answer still has to become the text "No Word" in this mode, while adding 0 to the
  // match total.
  LettersRoundInputs in = round("");
  in.mode = core::PlayMode::of(core::Play::liveMatch);
  in.progress.yourGameScore = 11;
  LettersRoundOutcome out = scoreLettersRound(in);
  EXPECT_EQ(out.answer, "No Word");
  EXPECT_EQ(out.yourWordLabel, "No Word : 0");
  EXPECT_EQ(out.progress.yourGameScore, 11);
  EXPECT_EQ(out.deviceWord, "");
  in.typedWord = "STRAINERS";
  out = scoreLettersRound(in);
  EXPECT_EQ(out.answer, "STRAINERS");
  // 11 + 18, not a running sum over both calls: each call starts from the profile in the inputs,
  // which still holds 11.
  EXPECT_EQ(out.progress.yourGameScore, 29);
  EXPECT_EQ(out.progress.streak, 0);
  EXPECT_EQ(out.progress.letterBadges, 0);
  in.typedWord = "RSTAINERS";
  // A non-word is dropped while the player is scored, and the empty answer is then filled in, so
  // it ends the same way as typing nothing.
  EXPECT_EQ(scoreLettersRound(in).answer, "No Word");
}

// Level 1, a player's score of 5 or less and r = 0: with no four-letter word the device has no
// word. Level 2, score 7, r = 0 and no six-letter word: the device's longest word.
TEST(ScoreLettersRound, DeviceAnswersByLevel) {
  LettersRoundInputs in = round("CART");
  in.search = searchFound({"CAT"});
  LettersRoundOutcome out = scoreLettersRound(in);
  EXPECT_EQ(out.deviceWord, "");
  EXPECT_EQ(out.deviceWordLabel, "No Word : 0");
  // The missing device word scores 0, so CART wins 4 to 0.
  EXPECT_EQ(out.result, RoundResult::win);

  in = round("PAINTER");
  in.progress.letterLevel = 2;
  in.search = searchFound({"CAT", "CART", "STEAM"});
  out = scoreLettersRound(in);
  EXPECT_EQ(out.deviceWord, "STEAM");
  EXPECT_EQ(out.deviceScore, 5);
}

TEST(ScoreLettersRound, TipsOncePastThreeHundred) {
  LettersProgress p;
  // 296 + 7 is 303, just past the 300 limit. The device's 400 keeps the percentage under 100, so
  // no level-up resets the score before the second round.
  p.yourLetterScore = 296;
  p.deviceLetterScore = 400;
  LettersRoundOutcome out = scoreLettersRound(round("PAINTER", p));
  EXPECT_TRUE(out.showTips);
  EXPECT_TRUE(out.progress.level1TipsShown);
  // Starts from the returned profile, where the score is still past 300, so only the stored flag
  // can hold the tips back.
  out = scoreLettersRound(round("PAINTER", out.progress));
  EXPECT_FALSE(out.showTips);
}

TEST(ScoreLettersRound, HallOfFameDueAtLevelFive) {
  LettersProgress p;
  p.letterLevel = 5;
  // 195 + 7 is 202, and even its eight-letter word would take the device only to 158, so both
  // thresholds are met whatever it plays. The stored percentage starts at 0, so the finding rests
  // on the totals recorded in this round.
  p.yourLetterScore = 195;
  p.deviceLetterScore = 150;
  p.longestWordSoFar = "STRAINERS";
  LettersRoundOutcome out = scoreLettersRound(round("PAINTER", p));
  EXPECT_TRUE(out.level.hallOfFameDue);
  EXPECT_FALSE(out.level.levelUp);
  EXPECT_EQ(out.progress.letterLevel, 5);
  // The first call left p unchanged, so the two rounds differ in this flag alone.
  p.lettersHallOfFameReached = true;
  out = scoreLettersRound(round("PAINTER", p));
  EXPECT_FALSE(out.level.hallOfFameDue);
}

TEST(LevelTexts, NoticeAndPanel) {
  EXPECT_EQ(levelUpNotice(2),
            "You have advanced to \n Letter Level 2\n Claim your 50 coins. Your Letter Score and "
            "Percentage have been reset for next level.\nLevels can be reset in stats menu.");
  // Looks only for the phrase that sets the top-level text apart from the text for lower levels,
  // which is compared in full above.
  EXPECT_NE(levelUpNotice(5).find("HALL OF FAME"), std::string::npos);
  // Spaces and line breaks count in this comparison, including the double space after the level
  // number.
  EXPECT_EQ(levelPanelText(1),
            "Letter Level 1  To advance to Level 2 You require a score greater than 200 and "
            "percentage of at least 100%, you can reset levels in stats menu");
}

}  // namespace
}  // namespace quorvalle::letters
