/*
 * Works out the end of a combo match and the step between its rounds from plain values, touching
 * no scene or shared state. The badge functions take the match total; comboScoreDialog builds the
 * text and the final totals; closeComboScore says what to reset and where to go next. Callers must
 * store the returned totals, because in a live match the last points are added here.
 */
#include "rounds/anagrams/combo_end.h"

#include <cmath>

#include "rounds/anagrams/anagram_totals.h"
#include "rounds/common/received_answer.h"

namespace quorvalle::anagrams {

ComboBadges comboBadgesFor(int yourComboScore) {
  // Equality is tested first because 140 also lies above 70; 141 fails it and falls to the next
  // line, giving three badges.
  if (yourComboScore == kPerfectComboScore) return ComboBadges::perfect;
  if (yourComboScore > kComboBadgesAbove) return ComboBadges::over70;
  return ComboBadges::none;
}

int comboBadgeCount(ComboBadges badges) {
  switch (badges) {
    case ComboBadges::perfect: return 5;
    case ComboBadges::over70: return 3;
    case ComboBadges::none: break;
  }
  return 0;
}

std::string_view comboBadgeNotice(ComboBadges badges) {
  switch (badges) {
    case ComboBadges::perfect:
      return "You have played the combo match perfectly and earned 5 combo badges";
    case ComboBadges::over70: return "You have scored over 70 and earned 3 combo badges";
    case ComboBadges::none: break;
  }
  return "";
}

double comboPercentage(int yourTotalComboScore, int deviceTotalComboScore) {
  // A zero on your side gives 100 as well, so 0 against 50 reads 100.
  if (yourTotalComboScore == 0 || deviceTotalComboScore == 0) return 100.0;
  return double(yourTotalComboScore) * 100.0 / double(deviceTotalComboScore);
}

namespace {

std::string dialogText(int yours, int theirs, std::string_view theirName) {
  return "Your Combo Match is over.\n Your score : " + std::to_string(yours) + "\n " +
         std::string(theirName) + " score : " + std::to_string(theirs);
}

}  // namespace

ComboDialog comboScoreDialog(const ComboDialogInputs& in) {
  ComboDialog out;
  out.yourComboScore = in.yourComboScore;
  out.deviceComboScore = in.deviceComboScore;
  if (in.play == core::Play::freePlay) {
    out.text = dialogText(in.yourComboScore, in.deviceComboScore, "Device");
    return out;
  }
  out.dpercentage = comboPercentage(in.yourTotalComboScore, in.deviceTotalComboScore);
  if (in.play == core::Play::liveMatch) {
    // addScore holds a total at the largest int instead of letting it wrap; the text below uses
    // the sums, so 80 and 10 show as 90.
    out.yourComboScore = rounds::addScore(out.yourComboScore, in.yourScore);
    out.deviceComboScore = rounds::addScore(out.deviceComboScore, in.opponentScore);
    out.text = dialogText(out.yourComboScore, out.deviceComboScore, "Opponent");
    return out;
  }
  out.percentageLine = "\n Your current combo percentage against device is " +
                       anagramPercentageLabel(out.dpercentage);
  out.text = dialogText(in.yourComboScore, in.deviceComboScore, "Device");
  return out;
}

ComboClose closeComboScore(const core::PlayMode& mode) {
  ComboClose out;
  out.mode = mode;
  out.mode.comboMatch = false;
  out.mode.comboRound = 0;
  out.levelPanelShown = !mode.freePlay();
  // The challenge is read from the mode passed in, and out.mode keeps it: only comboMatch and
  // comboRound are cleared.
  if (mode.comboChallenge()) {
    out.toResults = true;
    out.timeLimit = kTimeLimitAfterComboChallenge;
    out.deviceComboScoreReset = true;
  }
  return out;
}

NextRound nextComboRound(int comboRound, int yourComboScore, int deviceComboScore, bool liveMatch,
                         int yourScore, int opponentScore) {
  NextRound out{comboRound + 1, yourComboScore, deviceComboScore};
  if (liveMatch) {
    out.yourComboScore = rounds::addScore(out.yourComboScore, yourScore);
    out.deviceComboScore = rounds::addScore(out.deviceComboScore, opponentScore);
  }
  return out;
}

}  // namespace quorvalle::anagrams
