/*
 * Turns one finished conundrum round into an outcome: points, labels, updated progress, badges,
 * streak, level result and what to post. `scoreConundrumRound` copies the caller's progress into
 * the outcome and changes only that copy, so the caller must store what comes back. Control leaves
 * early for a live match and for free play; other rounds go on through totals, streak, level check
 * and combo badges. The order matters, since the totals read points added just before them and the
 * level check may then reset those points. The level texts are built separately from plain values.
 */
#include "rounds/anagrams/conundrum_scoring.h"

#include <algorithm>

#include "rounds/anagrams/anagram_totals.h"

namespace quorvalle::anagrams {

using rounds::RoundResult;
using rounds::StreakEvent;

// For the word "education", "auctioned" counts only if the player dictionary lists it, while
// "education" itself counts even when the dictionary does not. "auction" fails on length.
bool conundrumAnswerCounts(std::string_view answer, std::string_view word,
                           bool answerInPlayerDictionary) {
  // Without this check an empty answer would equal an empty puzzle word on the next line and
  // score.
  if (answer.empty()) return false;
  if (answer == word) return true;
  // The permutation test compares how often each letter occurs, so a repeated letter must be used
  // exactly as many times as in the word.
  return answerInPlayerDictionary && answer.size() == word.size() &&
         std::is_permutation(answer.begin(), answer.end(), word.begin(), word.end());
}

// Changes the progress only on a level-up, and by one level per call. It must run after the
// round's totals, since it judges the percentage and level points held in `p`.
ConundrumLevelCheck checkConundrumLevels(ConundrumProgress& p) {
  ConundrumLevelCheck check;
  const bool passed = rounds::levelPassed(p.dpercentage, p.yourConundrumScore);
  if (passed && !p.conundrumHallOfFameReached && p.conundrumLevel < rounds::kTopLevel) {
    p.conundrumLevel += 1;
    p.yourConundrumScore = 0;
    p.deviceConundrumScore = 0;
    p.dpercentage = 0;
    // Read after the increment, so a player going from level 4 gets 5 here, with both level scores
    // and the percentage already 0.
    check.levelUp = p.conundrumLevel;
    return check;
  }
  // Nothing is stored for this case. Until the caller sets `conundrumHallOfFameReached`, every
  // later call that passes at the top level reports it as due again.
  check.hallOfFameDue =
      passed && p.conundrumLevel == rounds::kTopLevel && !p.conundrumHallOfFameReached;
  return check;
}

namespace {

std::string pointsLabel(std::string_view who, int points) {
  return std::string(who) + "\n" + std::to_string(points);
}

// Scores a single round and is used once: a second `run` would add the points again. It keeps only
// a reference to the inputs, which must outlive it.
class ConundrumScoring {
 public:
  explicit ConundrumScoring(const ConundrumRoundInputs& in) : in_(in) { out_.progress = in.progress; }

  ConundrumRoundOutcome run() {
    ConundrumProgress& p = out_.progress;
    // Calling an empty `std::function` throws, so an unset lookup is treated as "not listed" and
    // only the exact word can then count.
    const bool inDictionary = in_.inPlayerDictionary && in_.inPlayerDictionary(in_.answer);
    out_.counted = conundrumAnswerCounts(in_.answer, in_.word, inDictionary);
    out_.yourScore = out_.counted ? kConundrumPoints : 0;
    out_.yourLabel = pointsLabel("You", out_.yourScore);
    // Leaving here keeps the defaults for everything else: no device label, a draw as the result,
    // no totals, no level check and no post.
    if (in_.mode.playingMultiplayer()) {
      p.yourGameScore += out_.yourScore;
      return out_;
    }
    // Exactly one side gets the 10 points, so past this line a round is won or lost and the `else`
    // of the win test below means a loss.
    out_.deviceScore = out_.counted ? 0 : kConundrumPoints;
    out_.deviceLabel = pointsLabel("Device", out_.deviceScore);
    out_.result = rounds::roundResult(out_.yourScore, out_.deviceScore);
    const bool freePlay = in_.mode.freePlay();
    if (!freePlay) {
      if (out_.counted) {
        p.conundrumsSolved += 1;
        p.yourConundrumScore += out_.yourScore;
      } else {
        p.conundrumsNotSolved += 1;
        p.deviceConundrumScore += out_.deviceScore;
      }
    }
    // The running match totals grow in free play too, where the combo dialog still follows, but
    // the lifetime sums do not.
    if (in_.mode.comboMatch) {
      p.yourComboScore += out_.yourScore;
      p.deviceComboScore += out_.deviceScore;
      if (!freePlay) {
        // Adds the full match total, which is right only because the conundrum is the last round
        // and so gets here once per match. With 130 before the round, a solve makes 140, and 140
        // joins the lifetime sum.
        p.yourTotalComboScore += p.yourComboScore;
        p.deviceTotalComboScore += p.deviceComboScore;
      }
    }
    // Free play stops before the streak, badges and level check, so a practice loss does not break
    // a win streak.
    if (freePlay) {
      freePlayTotals();
      out_.comboDialog = in_.mode.comboMatch;
      return out_;
    }
    // Totals come before the level check in both branches. The other way round, the check would
    // judge the percentage from before this round.
    if (out_.result == RoundResult::win) {
      recordTotals();
      p.conundrumBadges += kConundrumBadges;
      p.totalBadges += kConundrumBadges;
      out_.conundrumBadges = true;
      out_.streak = rounds::addCoins(p.streak);
      p.streak = out_.streak.streak;
      // Only the display is delayed by a streak notice; the level and the reset scores are already
      // in the progress when this returns.
      levelCheck(out_.streak.event == StreakEvent::none ? LevelCheckMoment::atOnce
                                                        : LevelCheckMoment::afterStreakNotice);
    } else {
      p.streak = 0;
      recordTotals();
      levelCheck(LevelCheckMoment::atOnce);
    }
    if (in_.mode.comboMatch) {
      // Judged on the match total, so a lost conundrum can still earn combo badges. A win that
      // completes a perfect match adds 4 + 5 = 9 to `totalBadges`.
      out_.comboBadges = comboBadgesFor(p.yourComboScore);
      if (out_.comboBadges == ComboBadges::perfect) p.noOfPerfectScores += 1;
      p.comboBadges += comboBadgeCount(out_.comboBadges);
      p.totalBadges += comboBadgeCount(out_.comboBadges);
      out_.comboDialog = true;
    }
    return out_;
  }

 private:
  void freePlayTotals() {
    ConundrumProgress& p = out_.progress;
    showTotals(addFreePlayRound(p.freePlayYourTotalScore, p.freePlayDeviceTotalScore,
                                out_.yourScore, out_.deviceScore),
               p, out_);
  }

  // Runs for wins and losses alike, so a lost daily challenge is also marked as played that day.
  // It expects this round's level points and combo points to have been added already.
  void recordTotals() {
    ConundrumProgress& p = out_.progress;
    showTotals(addLevelRound(p.yourTotalScore, p.deviceTotalScore, out_.yourScore, out_.deviceScore,
                             p.yourConundrumScore, p.deviceConundrumScore, "Conundrum"),
               p, out_);
    // The record is in seconds left on the clock, so a higher number is a quicker solve.
    out_.newFastestRecord = takeFastestRecord(p.conundrumFastestTime, p.conundrumFastestWord,
                                              in_.secondsLeft, in_.word, out_.counted);
    if (in_.mode.dailyChallenge() == Challenge::combo) p.lastPlayedComboChallenge = in_.dayOfYear;
    if (in_.mode.dailyChallenge() == Challenge::advancedCombo)
      p.lastPlayedAdvancedComboChallenge = in_.dayOfYear;
    out_.post = in_.mode.comboChallenge() ? ConundrumPost::comboChallengeScore
                                              : ConundrumPost::conundrumPercentage;
    p.bestComboMatchScore = std::max(p.bestComboMatchScore, p.yourComboScore);
  }

  void levelCheck(LevelCheckMoment moment) {
    out_.levelCheck = moment;
    out_.level = checkConundrumLevels(out_.progress);
    // The labels were written from the totals before the reset. They are replaced here so that the
    // screen agrees with the zeroed level scores.
    if (out_.level.levelUp) {
      out_.percentageLabel = "0%";
      out_.yourTotalLabel = "Your Conundrum \n Total 0";
      out_.deviceTotalLabel = "Device Conundrum \n Total 0";
    }
  }

  const ConundrumRoundInputs& in_;
  ConundrumRoundOutcome out_;
};

}  // namespace

ConundrumRoundOutcome scoreConundrumRound(const ConundrumRoundInputs& inputs) {
  return ConundrumScoring(inputs).run();
}

// The cases are tried in order: below the top level, top level without the hall of fame, then not
// rated, then rated. The flags for fame and rating have no effect below the top level, and at most
// one button is switched on. `moment` changes the wording only.
LevelPanel conundrumLevelPanel(int level, bool hallOfFameReached, bool appHasBeenRated,
                               LevelPanelMoment moment) {
  const bool afterRound = moment == LevelPanelMoment::afterRound;
  LevelPanel panel;
  if (level < rounds::kTopLevel) {
    const std::string next = std::to_string(level + 1);
    panel.text = afterRound
                     ? "Conundrum Level " + std::to_string(level) + " To advance to Level " + next +
                           " You require a score greater than 200 and percentage of at least "
                           "100% , you can reset levels in stats menu"
                     : "To advance to Level " + next +
                           " You require a score greater than 200 \n and percentage of at least "
                           "100%, you can reset levels in stats menu";
  } else if (!hallOfFameReached) {
    panel.text = afterRound ? " To appear in the Hall Of Fame  You require a score greater than "
                              "200 and percentage of at least 100%"
                            : " To appear in the Hall Of Fame  You require a score greater than "
                              "200 \n and percentage of at least 100%";
  } else if (!appHasBeenRated) {
    panel.text = "You are a Conundrum Hall Of Fame genius, Please give this app a review";
    panel.rateButton = true;
  } else {
    panel.text = "You are a Conundrum Hall Of Fame genius, You might like to try this word "
                 "challenge!";
    panel.wordLoverButton = true;
  }
  return panel;
}

// Takes the level just reached, so the first text is for a player arriving from level 4. Only text
// is made here; the coins it mentions are not added by this function.
std::string conundrumLevelUpNotice(int newLevel) {
  if (newLevel >= rounds::kTopLevel)
    return "You have advanced to \n Level " + std::to_string(newLevel) +
           "\n Your Conundrum Score and Percentage have been reset for next level.\nLevels can "
           "be reset in stats menu.\n If you can reach 100% on level 5 you will be added to the "
           "Glyphmere HALL OF FAME";
  return "You have advanced to \n Conundrum Level " + std::to_string(newLevel) +
         "\n Claim your 50 coins. Your Conundrum Score and Percentage have been reset for next "
         "level.\nLevels can be reset in stats menu.";
}

}  // namespace quorvalle::anagrams
