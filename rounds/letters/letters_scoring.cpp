/*
 * Works out the end of a letters round as plain values. One object per call copies the incoming
 * profile into the outcome, scores the player first because the device's answer depends on that
 * score, then runs the totals, badge, coin and level steps on the copy. The steps share state
 * through that copy: the totals step refreshes the percentage that the level check reads, so where
 * it stands relative to the level check decides which totals are judged.
 */
#include "rounds/letters/letters_scoring.h"

#include <cmath>

#include "rounds/letters/device_answer.h"

namespace quorvalle::letters {

using rounds::RoundResult;
using rounds::StreakEvent;

int letterScore(std::string_view word, bool inPlayerDictionary) {
  if (!inPlayerDictionary || word.empty()) return 0;
  return rounds::wordLengthScore(word);
}

std::string wordLabel(std::string_view word, int score) {
  return std::string(word.empty() ? "No Word" : word) + " : " + std::to_string(score);
}

double letterPercentage(int yourLetterScore, int deviceLetterScore) {
  // The device's zero is tested first, so 0 against 0 gives 100 and 12 against 0 also gives 100;
  // swapping the two tests would turn the first into 0.
  if (deviceLetterScore == 0) return 100.0;
  if (yourLetterScore == 0) return 0.0;
  return double(yourLetterScore) * 100.0 / double(deviceLetterScore);
}

double freePlayPercentage(int yourTotal, int deviceTotal) {
  // The order is the reverse of letterPercentage: 0 against 0 gives 0 here, while 7 against 0
  // gives 700.
  if (yourTotal == 0) return 0.0;
  if (deviceTotal == 0) return double(yourTotal) * 100.0;
  return double(yourTotal) * 100.0 / double(deviceTotal);
}

std::string percentageLabel(double percentage) {
  // Truncating instead of rounding keeps the label from reading 100% below the threshold: 99.5
  // shows as "99%", and 7 against 6 (116.67) as "116%".
  return std::to_string(static_cast<long long>(std::trunc(percentage))) + "%";
}

std::string_view BadgeAward::notice() const {
  if (allNine) return kNineLetterBadgeText;
  if (longestWord) return kLongestWordBadgeText;
  return "";
}

BadgeAward checkForBadges(LettersProgress& progress, std::string_view scoringWord) {
  BadgeAward award;
  if (scoringWord.empty()) return award;
  // Strictly longer, so a word that ties the record leaves it in place. An empty record has size
  // 0, which lets the first scoring word win.
  if (progress.longestWordSoFar.size() < scoringWord.size()) {
    award.longestWord = true;
    progress.longestWordSoFar = std::string(scoringWord);
  }
  award.allNine = scoringWord.size() == 9;
  progress.letterBadges += award.count();
  progress.totalBadges += award.count();
  return award;
}

LevelCheck checkLevels(LettersProgress& progress) {
  LevelCheck check;
  // The percentage is read as stored, not recomputed here, so it is only as fresh as the last
  // recordTotals.
  if (progress.letterLevel < rounds::kTopLevel &&
      rounds::levelPassed(progress.dpercentage, progress.yourLetterScore)) {
    progress.letterLevel += 1;
    progress.yourLetterScore = 0;
    progress.deviceLetterScore = 0;
    check.levelUp = progress.letterLevel;
  }
  // Evaluated after a possible advance: a player who has just reached the top level has a letter
  // score of 0 and cannot be due in the same run.
  check.hallOfFameDue = progress.letterLevel == rounds::kTopLevel &&
                        rounds::levelPassed(progress.dpercentage, progress.yourLetterScore) &&
                        !progress.lettersHallOfFameReached;
  return check;
}

std::string levelUpNotice(int newLevel) {
  const std::string n = std::to_string(newLevel);
  if (newLevel >= rounds::kTopLevel)
    return "You have advanced to \n Level " + n +
           "\n Your Letter Score and Percentage have been reset for next level.\nLevels can be "
           "reset in stats menu.\n If you can reach 100% on level 5 you will be added to the "
           "Glyphmere HALL OF FAME";
  return "You have advanced to \n Letter Level " + n +
         "\n Claim your 50 coins. Your Letter Score and Percentage have been reset for next "
         "level.\nLevels can be reset in stats menu.";
}

std::string levelPanelText(int letterLevel) {
  const std::string n = std::to_string(letterLevel);
  if (letterLevel >= rounds::kTopLevel)
    return "Letter Level " + n +
           "  To appear in the Hall Of Fame  You require a score greater than 200 and percentage "
           "of at least 100%";
  // Names the next level, so this text is only for levels below the top; level 1 yields "To
  // advance to Level 2".
  return "Letter Level " + n + "  To advance to Level " + std::to_string(letterLevel + 1) +
         " You require a score greater than 200 and percentage of at least 100%, you can reset "
         "levels in stats menu";
}

namespace {

inline constexpr int kTipsAboveLetterScore = 300;

// Works through one round, step by step, on a copy of the profile; the steps are the scene's
// methods of the same names.
class RoundScoring {
 public:
  // Keeps a reference to the inputs, which must outlive this object; only the profile is copied,
  // so the caller's values stay unchanged.
  explicit RoundScoring(const LettersRoundInputs& in) : in_(in) { out_.progress = in.progress; }

  LettersRoundOutcome run() {
    scorePlayer();
    // Leaves before any device work: the result keeps its default of draw, and badges, streak and
    // letter totals are untouched.
    if (in_.mode.playingMultiplayer()) {
      if (out_.answer.empty()) out_.answer = "No Word";
      out_.progress.yourGameScore += out_.yourScore;
      return out_;
    }
    setDeviceScore();
    if (in_.mode.comboMatch) {
      out_.progress.yourComboScore += out_.yourScore;
      out_.progress.deviceComboScore += out_.deviceScore;
    }
    out_.result = rounds::roundResult(out_.yourScore, out_.deviceScore);
    if (in_.mode.freePlay()) {
      recordTotals();
      return out_;
    }
    if (out_.result == RoundResult::win) {
      recordTotals();
      badgesThenCoins();
    } else {
      // The streak is cleared first, and badgesThenCoins then stops before its coin step because
      // the result is not a win.
      out_.progress.streak = 0;
      badgesThenCoins();
      // Runs after the first level check, so if that check advanced the player, this round's
      // points open the new level instead of being wiped by the reset.
      recordTotals();
      levelCheck(LevelCheckMoment::atOnce);
    }
    return out_;
  }

 private:
  bool inDictionary(std::string_view word) const {
    // An empty std::function counts as a dictionary with no words; calling it would throw.
    return in_.inPlayerDictionary && in_.inPlayerDictionary(word);
  }

  // The player's word: kept when it scores; otherwise kept only where the dictionary challenge is
  // offered.
  void scorePlayer() {
    const std::string& typed = in_.typedWord;
    if (typed.empty()) {
      out_.yourWordLabel = wordLabel("", 0);
      return;
    }
    if (inDictionary(typed)) {
      out_.answer = typed;
      out_.yourScore = letterScore(typed, true);
      out_.yourWordLabel = wordLabel(typed, out_.yourScore);
      return;
    }
    if (in_.mode.playingMultiplayer() || in_.mode.postedGameOrDailyChallenge()) {
      out_.yourWordLabel = wordLabel("", 0);
      return;
    }
    // The text is kept with a score of 0, which is why the badge step has to look at the score and
    // not just at the answer.
    out_.answer = typed;
    out_.yourWordLabel = typed + " : 0";
    out_.dictionaryChallengeOffered = true;
  }

  void setDeviceScore() {
    // Needs yourScore, so scorePlayer must have run.
    out_.deviceWord = deviceAnswer(in_.progress.letterLevel, out_.yourScore, in_.search,
                                   in_.deviceDraw);
    out_.deviceScore = letterScore(out_.deviceWord, inDictionary(out_.deviceWord));
    out_.deviceWordLabel = wordLabel(out_.deviceWord, out_.deviceScore);
  }

  void recordTotals() {
    LettersProgress& p = out_.progress;
    if (in_.mode.postedGamePlayed() || in_.mode.dayGameChallenge()) {
      out_.postsResult = true;
      if (in_.mode.dailyChallenge() == Challenge::letters) p.lastPlayedLetterChallenge = in_.dayOfYear;
      if (in_.mode.dailyChallenge() == Challenge::advancedLetters)
        p.lastPlayedAdvancedLetterChallenge = in_.dayOfYear;
    }
    if (in_.mode.freePlay()) {
      p.freePlayYourTotalScore += out_.yourScore;
      p.freePlayDeviceTotalScore += out_.deviceScore;
      out_.percentageLabel =
          percentageLabel(freePlayPercentage(p.freePlayYourTotalScore, p.freePlayDeviceTotalScore));
    } else {
      p.yourTotalScore += out_.yourScore;
      p.deviceTotalScore += out_.deviceScore;
      p.yourLetterScore += out_.yourScore;
      p.deviceLetterScore += out_.deviceScore;
      p.dpercentage = letterPercentage(p.yourLetterScore, p.deviceLetterScore);
      out_.percentageLabel = percentageLabel(p.dpercentage);
    }
    // Outside the branch above, so it is also tested in free play, against the unchanged letter
    // score. It comes before the level check that follows, so it sees the score before any reset.
    if (p.yourLetterScore > kTipsAboveLetterScore && !p.level1TipsShown) {
      p.level1TipsShown = true;
      out_.showTips = true;
    }
  }

  // `checkForBadges`: badges, the level check when none was earned, then a win's coins.
  void badgesThenCoins() {
    // A view into out_.answer, valid because nothing changes the answer while the badges are
    // worked out.
    const std::string_view scoringWord = out_.yourScore > 0 ? std::string_view(out_.answer) : "";
    out_.badges = checkForBadges(out_.progress, scoringWord);
    if (!out_.badges.any()) levelCheck(LevelCheckMoment::atOnce);
    if (out_.result != RoundResult::win) return;
    // Returns ahead of the streak step, so a daily win neither extends nor clears the streak.
    if (in_.mode.dayGameChallenge()) {
      out_.coinsAtOnce = rounds::kDailyWinCoins;
      out_.progress.totalCoins += rounds::kDailyWinCoins;
      return;
    }
    out_.streak = rounds::addCoins(out_.progress.streak);
    out_.progress.streak = out_.streak.streak;
    levelCheck(out_.streak.event == StreakEvent::none ? LevelCheckMoment::atOnce
                                                      : LevelCheckMoment::afterStreakNotice);
  }

  // One run of `checkLevels`. The first run of a round decides when the scene shows it; a later
  // run in the same round cannot advance again (a level-up resets the letter score, and one round
  // adds at most 18), but may still find the hall of fame due.
  void levelCheck(LevelCheckMoment moment) {
    const LevelCheck check = checkLevels(out_.progress);
    // The first moment stands: a check already run at once is not put off by a later streak
    // notice.
    if (out_.levelCheck == LevelCheckMoment::none) out_.levelCheck = moment;
    if (check.levelUp) {
      out_.level.levelUp = check.levelUp;
      out_.percentageLabel = "0%";
    }
    // Or-ed because a loss at the top level can pass on the old totals and fail once this round's
    // points lower the percentage; the earlier finding must survive.
    out_.level.hallOfFameDue = out_.level.hallOfFameDue || check.hallOfFameDue;
  }

  const LettersRoundInputs& in_;
  LettersRoundOutcome out_;
};

}  // namespace

LettersRoundOutcome scoreLettersRound(const LettersRoundInputs& inputs) {
  return RoundScoring(inputs).run();
}

}  // namespace quorvalle::letters
