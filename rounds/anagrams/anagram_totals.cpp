/*
 * Turns the scores of an anagram round into running totals, a percentage against the device and
 * the label texts. addFreePlayRound and addLevelRound update the caller's totals through
 * references, then pair one percentage rule with anagramPercentageLabel. takeFastestRecord stands
 * apart and keeps the best solve time with its word. No state is held here; the caller owns and
 * stores everything.
 */
#include "rounds/anagrams/anagram_totals.h"

#include <cmath>

namespace quorvalle::anagrams {

double anagramPercentage(int yourPoints, int devicePoints) {
  if (yourPoints == 0) return 0.0;
  if (devicePoints == 0) return double(yourPoints) * 10.0;
  return double(yourPoints) * 100.0 / double(devicePoints);
}

double anagramFreePlayPercentage(int yourTotal, int deviceTotal) {
  // The device is tested first here, so 0 against 0 gives 100, where anagramPercentage gives 0 for
  // the same pair.
  if (deviceTotal == 0) return 100.0;
  if (yourTotal == 0) return 0.0;
  return double(yourTotal) * 100.0 / double(deviceTotal);
}

std::string anagramPercentageLabel(double percentage) {
  return std::to_string(static_cast<long long>(std::trunc(percentage))) + "%";
}

bool takeFastestRecord(int& fastestTime, std::string& fastestWord, double secondsLeft,
                       std::string_view word, bool solved) {
  // Whole seconds are compared, so 20.5 s left does not replace a record of 20 with another word.
  const int whole = secondsLeft > 0 ? int(std::trunc(secondsLeft)) : 0;
  // An equal time keeps the older word, and a time under one second counts as 0, so it never beats
  // a record of 0 or more.
  if (!solved || whole <= fastestTime) return false;
  fastestTime = whole;
  fastestWord = std::string(word);
  return true;
}

TotalsShown addFreePlayRound(int& freePlayYourTotal, int& freePlayDeviceTotal, int yourScore,
                             int deviceScore) {
  freePlayYourTotal += yourScore;
  freePlayDeviceTotal += deviceScore;
  TotalsShown shown;
  shown.percentage = anagramFreePlayPercentage(freePlayYourTotal, freePlayDeviceTotal);
  shown.percentageLabel = anagramPercentageLabel(shown.percentage);
  shown.yourTotalLabel = "Free Play \n Your Total " + std::to_string(freePlayYourTotal);
  shown.deviceTotalLabel = "Free Play \n Device Total " + std::to_string(freePlayDeviceTotal);
  return shown;
}

TotalsShown addLevelRound(int& yourTotal, int& deviceTotal, int yourScore, int deviceScore,
                          int yourPoints, int devicePoints, std::string_view shownName) {
  yourTotal += yourScore;
  deviceTotal += deviceScore;
  TotalsShown shown;
  // Level points drive the percentage and the labels; the round's scores above only feed the
  // running totals.
  shown.percentage = anagramPercentage(yourPoints, devicePoints);
  shown.percentageLabel = anagramPercentageLabel(shown.percentage);
  const std::string total = std::string(shownName) + " \n Total ";
  shown.yourTotalLabel = "Your " + total + std::to_string(yourPoints);
  shown.deviceTotalLabel = "Device " + total + std::to_string(devicePoints);
  return shown;
}

}  // namespace quorvalle::anagrams
