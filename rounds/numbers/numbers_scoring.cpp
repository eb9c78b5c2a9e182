/*
 * Works out the result of a numbers round from the values passed in and returns it, storing and
 * showing nothing itself. scoreNumbersRound copies the profile into the outcome and later steps
 * edit that copy, so the caller's inputs stay as they were. The player is scored first because the
 * device's handicap depends on that score. Totals and percentage come before the level check,
 * which reads them. A live match stops after the player's side, and free play stops after its own
 * totals.
 */
#include "rounds/numbers/numbers_scoring.h"

#include <cstdlib>

namespace quorvalle::numbers {

namespace {
long long distance(long long a, long long b) { return a > b ? a - b : b - a; }
// A saved calculation earns 7 or 5 and never 10, so it cannot bring the badge that checkForBadges
// gives for a 10.
int savedScore(int awayFromTarget) { return awayFromTarget <= 5 ? 7 : 5; }
}  // namespace

YourAnswer scoreYourAnswer(int target, std::optional<long long> answer, int awayFromTarget,
                           const std::string& calculationLine, const std::string& savedPanel) {
  YourAnswer you;
  you.calculationLine = calculationLine;
  // Both ends count: with target 599, answers from 589 to 609 are in. The distance d below is then
  // at most 10, so kNothingSaved (11) can never beat it, nor pass the later test for 10.
  const bool inWindow = answer && distance(*answer, target) <= 10;
  if (inWindow) {
    const long long d = distance(*answer, target);
    you.yourScore = numbersMark(target, *answer);
    you.notSolved = d != 0;
    // A tie keeps the live answer. With target 599, an answer of 607 and a saved distance of 1, 1
    // < 8 and the saved calculation scores 7, while notSolved stays true.
    if (awayFromTarget < d) {
      you.yourScore = savedScore(awayFromTarget);
      you.usedSaved = true;
      you.panel = savedPanel + "\n  : " + std::to_string(you.yourScore);
    } else {
      you.panel = calculationLine + "\n : " + std::to_string(*answer) + " : " +
                  std::to_string(you.yourScore);
    }
  } else if (awayFromTarget <= 10) {
    you.yourScore = savedScore(awayFromTarget);
    you.usedSaved = true;
    // The line is replaced only here; when a saved calculation beats an answer inside the window,
    // the line keeps that answer's expression.
    you.calculationLine = savedPanel;
    you.panel = savedPanel + " : " + std::to_string(you.yourScore);
  } else if (answer) {
    you.panel = calculationLine + "\n : " + std::to_string(*answer) + " : 0";
  } else {
    you.panel = "No Calculation";
  }
  return you;
}

namespace {

// "take a 5" and so on: the first of lengths 3 to 6 recorded with that mark.
void take(int mark, const CalculationSearchResult& search, DeviceAnswer& device) {
  for (const LengthBest& best : search.lengths) {
    // Lengths with a total of 0 are skipped. If no length has the mark, device is left as it was.
    if (best.total != 0 && best.score == mark) {
      device.calculation = best.result;
      device.value = best.total;
      return;
    }
  }
}

// Expects device to hold the search's best already: a draw without a branch, or a take that finds
// nothing, leaves it standing. At level 3 after a high player score, 0 asks for a 5, 2 and 3 ask
// for a 7, and other draws change nothing.
void handicap(int level, bool playerScoredHigh, const CalculationSearchResult& search,
              const rounds::RangeDraw& draw, DeviceAnswer& device) {
  if (level >= 5) return;
  if (playerScoredHigh) {
    if (level == 4) {
      const int r3 = draw(0, kHandicapDrawThree);
      if (r3 == 0) take(5, search, device);
      else if (r3 == 2) take(7, search, device);
      return;
    }
    const int r6 = draw(0, kHandicapDrawSix);
    if (level == 1) {
      take(r6 <= 2 ? 5 : r6 <= 4 ? 7 : 10, search, device);
    } else if (level == 2) {
      if (r6 <= 1) take(5, search, device);
      else if (r6 <= 3) take(7, search, device);
      else if (r6 == 4) take(10, search, device);
    } else {  // level 3
      if (r6 == 0) take(5, search, device);
      else if (r6 == 2 || r6 == 3) take(7, search, device);
    }
    return;
  }
  if (level == 4) return;
  const int r3 = draw(0, kHandicapDrawThree);
  if (level == 1) {
    if (r3 == 0) {
      take(5, search, device);
    } else if (r3 == 1) {
      // The order matters: a recorded 7 overwrites the 5, which remains only when no length has a
      // 7.
      take(5, search, device);
      take(7, search, device);
    }
  } else {  // levels 2 and 3
    take(r3 == 0 ? 5 : 7, search, device);
  }
}

}  // namespace

DeviceAnswer setDeviceScore(const CalculationSearchResult& search, int target, int numberLevel,
                            int yourScore, const rounds::RangeDraw& draw) {
  DeviceAnswer device;
  if (search.bestResult.empty() || distance(search.bestTotal, target) > 9) {
    device.panel = "No Calculation";
    return device;
  }
  // The best goes in first as the fallback for handicap; score and panel are built afterwards so
  // that they describe whichever calculation is left.
  device.calculation = search.bestResult;
  device.value = search.bestTotal;
  handicap(numberLevel, yourScore >= 7, search, draw, device);
  device.deviceScore = std::max(5, numbersMark(target, device.value));
  device.panel = device.calculation + "\n : " + std::to_string(device.value) + " : " +
                 std::to_string(device.deviceScore);
  return device;
}

// Reads the search and not the DeviceAnswer, so a handicap does not show here. There is no
// distance test, so a best that setDeviceScore turned down still appears.
std::string bestCalculationText(const CalculationSearchResult& search, int target) {
  if (search.bestResult.empty()) return "";
  return search.bestResult + " : " + std::to_string(search.bestTotal) + " : " +
         std::to_string(std::max(5, numbersMark(target, search.bestTotal)));
}

// 0 and 0 give 100, 0 and 20 give 0, 20 and 0 give 100, and 30 and 20 give 150, as there is no
// cap.
double numbersPercentage(int yours, int devices) {
  if (yours == 0) return devices == 0 ? 100.0 : 0.0;
  if (devices == 0) return 100.0;
  return double(yours) * 100.0 / double(devices);
}

// The cast drops the fraction: 199 against 200 is 99.5 and shows as "99%", so "100%" appears only
// once it is reached.
std::string percentageLabel(double percentage) {
  return std::to_string((long long)percentage) + "%";
}

std::string levelUpNotice(int newLevel) {
  std::string text = "You have advanced to \n Number Level " + std::to_string(newLevel);
  if (newLevel == rounds::kTopLevel)
    return text +
           "\n Your Number Score and Percentage have been reset for next level.\nLevels can be "
           "reset in stats menu.\n If you can reach 100% on level 5 you will be added to the "
           "Glyphmere HALL OF FAME";
  return text +
         "\n Claim your 50 coins. Your Number Score and Percentage have been reset for next "
         "level.\nLevels can be reset in stats menu.";
}

std::string levelPanelText(int numberLevel) {
  const std::string level = "Number Level " + std::to_string(numberLevel);
  if (numberLevel < rounds::kTopLevel)
    return level + " To advance to Level " + std::to_string(numberLevel + 1) +
           " You require a score greater than 200 and percentage of at least 100%, you can reset "
           "levels in stats menu";
  return level +
         " To appear in the Hall Of Fame  You require a score greater than 200 and percentage of "
         "at least 100%";
}

NumbersLevelCheck checkLevels(NumbersProgress& p, bool networkReachable, bool appHasBeenRated) {
  NumbersLevelCheck check;
  const bool passed = rounds::levelPassed(p.dpercentage, p.yourNumberScore);
  if (passed && p.numberLevel < rounds::kTopLevel) {
    ++p.numberLevel;
    // Only the level points restart; yourTotalScore and deviceTotalScore run on across levels.
    // dpercentage keeps its old value until recordTotals next computes it.
    p.yourNumberScore = 0;
    p.deviceNumberScore = 0;
    check.levelUp = p.numberLevel;
  }
  // Tested before the flag is set below, so the call in which the entry falls due does not return
  // this text.
  if (p.numberLevel == rounds::kTopLevel && p.numbersHallOfFameReached)
    check.hallOfFameText = appHasBeenRated ? HallOfFameText::tryOtherPuzzle : HallOfFameText::askForReview;
  // Without a network the flag stays false, so the entry can still fall due in a later round.
  if (p.numberLevel == rounds::kTopLevel && !check.levelUp &&
      rounds::levelPassed(p.dpercentage, p.yourNumberScore) && !p.numbersHallOfFameReached &&
      networkReachable) {
    check.hallOfFameDue = true;
    p.numbersHallOfFameReached = true;
  }
  return check;
}

namespace {

void recordTotals(const NumbersRoundInputs& in, NumbersRoundOutcome& out) {
  NumbersProgress& p = out.progress;
  const int yours = out.you.yourScore, devices = out.device.deviceScore;
  if (in.mode.freePlay()) {
    p.freePlayYourTotalScore += yours;
    p.freePlayDeviceTotalScore += devices;
    // Free play shares dpercentage with level play, which recomputes it below before its level
    // check, so a free-play value does not decide a level.
    p.dpercentage = numbersPercentage(p.freePlayYourTotalScore, p.freePlayDeviceTotalScore);
    out.percentageLabel = percentageLabel(p.dpercentage);
    return;
  }
  if (in.mode.postedGamePlayed() || in.mode.dayGameChallenge()) {
    out.postsResult = in.networkReachable;
    // The day is recorded only with a reachable network; an offline round leaves the last-played
    // day unchanged.
    if (in.networkReachable && in.mode.dayGameChallenge()) {
      switch (in.mode.challenge) {
        case Challenge::numbers: p.lastPlayedNumberChallenge = in.dayOfYear; break;
        case Challenge::advancedNumbers: p.lastPlayedAdvancedNumberChallenge = in.dayOfYear; break;
        case Challenge::supremeNumbers: p.lastPlayedSupremeNumberChallenge = in.dayOfYear; break;
        case Challenge::advancedSupremeNumbers: p.lastPlayedAdvancedSupremeNumberChallenge = in.dayOfYear; break;
        default: break;
      }
    }
  }
  p.yourTotalScore += yours;
  p.deviceTotalScore += devices;
  p.yourNumberScore += yours;
  p.deviceNumberScore += devices;
  p.dpercentage = numbersPercentage(p.yourNumberScore, p.deviceNumberScore);
  out.percentageLabel = percentageLabel(p.dpercentage);
  // This must see the score before checkLevels can put it back to 0.
  if (p.yourNumberScore > 300 && !p.level1TipsShown) {
    p.level1TipsShown = true;
    out.showTips = true;
  }
}

// Can run twice in one round: a loss gets here through checkForBadges and again at the end of
// scoreNumbersRound. A level-up or due entry from the first run is therefore kept, while the text
// comes from the latest.
void runLevelCheck(const NumbersRoundInputs& in, NumbersRoundOutcome& out) {
  const NumbersLevelCheck check = checkLevels(out.progress, in.networkReachable, in.appHasBeenRated);
  if (check.levelUp) out.level.levelUp = check.levelUp;
  out.level.hallOfFameDue |= check.hallOfFameDue;
  out.level.hallOfFameText = check.hallOfFameText;
  if (out.levelCheck == LevelCheckMoment::none) out.levelCheck = LevelCheckMoment::atOnce;
}

// A win's coins: 2 at once in the four numbers daily challenges, else the streak step, which runs
// the level check itself (after its notice at the third and fifth win).
void winCoins(const NumbersRoundInputs& in, NumbersRoundOutcome& out) {
  // A daily win returns before the streak step, so it neither moves the streak nor checks levels.
  if (in.mode.dayGameChallenge()) {
    out.coinsAtOnce = rounds::kDailyWinCoins;
    out.progress.totalCoins += out.coinsAtOnce;
    return;
  }
  out.streak = rounds::addCoins(out.progress.streak);
  out.progress.streak = out.streak.streak;
  if (out.streak.event == rounds::StreakEvent::none) {
    runLevelCheck(in, out);
  } else {
    // The check still runs now and its changes are already in out.progress; this value only tells
    // the scene to wait for the streak notice.
    out.levelCheck = LevelCheckMoment::afterStreakNotice;
    const NumbersLevelCheck check = checkLevels(out.progress, in.networkReachable, in.appHasBeenRated);
    out.level = check;
  }
}

void checkForBadges(const NumbersRoundInputs& in, NumbersRoundOutcome& out) {
  const int yours = out.you.yourScore, devices = out.device.deviceScore;
  // A 10 against the device's 10 earns the badge but no coins, and its level check is left to
  // scoreNumbersRound.
  if (yours == 10) {
    ++out.progress.numbersSolved;
    out.badge = true;
    if (out.result == rounds::RoundResult::win) winCoins(in, out);
    ++out.progress.numberBadges;
    ++out.progress.totalBadges;
  } else if (devices >= yours) {
    runLevelCheck(in, out);
  } else {
    winCoins(in, out);
  }
}

}  // namespace

NumbersRoundOutcome scoreNumbersRound(const NumbersRoundInputs& in) {
  NumbersRoundOutcome out;
  out.progress = in.progress;
  out.you = scoreYourAnswer(in.target, in.answer, in.awayFromTarget, in.calculationLine, in.savedPanel);
  if (out.you.notSolved) ++out.progress.numbersNotSolved;
  if (in.mode.playingMultiplayer()) {
    out.progress.yourGameScore += out.you.yourScore;
    return out;
  }
  out.device = setDeviceScore(in.search, in.target, in.progress.numberLevel, out.you.yourScore, in.draw);
  out.result = rounds::roundResult(out.you.yourScore, out.device.deviceScore);
  // There is no return here, so a combo round also goes through the ordinary scoring below.
  if (in.mode.comboMatch) {
    out.progress.yourComboScore += out.you.yourScore;
    out.progress.deviceComboScore += out.device.deviceScore;
  }
  if (in.mode.freePlay()) {
    recordTotals(in, out);
  } else if (out.result == rounds::RoundResult::win) {
    recordTotals(in, out);
    const auto challenge = in.mode.dailyChallenge();
    out.greatJob = !(in.mode.postedGamePlayed() || challenge == Challenge::numbers ||
                     challenge == Challenge::advancedNumbers);
    checkForBadges(in, out);
  } else {
    out.progress.streak = 0;
    recordTotals(in, out);
    checkForBadges(in, out);
    runLevelCheck(in, out);
  }
  return out;
}

}  // namespace quorvalle::numbers
