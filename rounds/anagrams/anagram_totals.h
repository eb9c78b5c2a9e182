// The totals rules the conundrum and the word mix score the same way: the percentage against the
// device (level points or free-play totals), its label, and the fastest-solve record. Plain
// values; the scoring of each round (conundrum_scoring.h, word_mix_scoring.h) calls them. Any
// thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace quorvalle::anagrams {

// `dpercentage` outside free play: your points × 100 / the device's, as a double; 0 when yours
// are 0 (also when both are), and your points × 10 when the device's are 0 — the device total is
// never divided by.
double anagramPercentage(int yourPoints, int devicePoints);

// Free play: your total × 100 / the device's; 100 when the device's is 0, else 0 when yours is 0.
// (Both are never 0 after a round: every round gives its points to one side.)
double anagramFreePlayPercentage(int yourTotal, int deviceTotal);

// The integer part (toward zero) followed by "%": "100%".
std::string anagramPercentageLabel(double percentage);

// What the score labels show after a round.
struct TotalsShown {
  double percentage = 0;
  std::string percentageLabel, yourTotalLabel, deviceTotalLabel;
};

// A free-play round of either anagram game: adds the round to the free-play totals and gives the
// free-play percentage and labels.
TotalsShown addFreePlayRound(int& freePlayYourTotal, int& freePlayDeviceTotal, int yourScore,
                             int deviceScore);

// A round outside free play: adds it to the running totals and gives the percentage of the
// game's level points (`yourPoints`, `devicePoints`) and their labels under the game's shown name
// ("Your Conundrum \n Total 12").
TotalsShown addLevelRound(int& yourTotal, int& deviceTotal, int yourScore, int deviceScore,
                          int yourPoints, int devicePoints, std::string_view shownName);

// What the labels show goes to the round's outcome, the percentage to its progress (the level
// check reads it); the two games' records name them alike.
template <class Progress, class Outcome>
void showTotals(TotalsShown shown, Progress& progress, Outcome& out) {
  progress.dpercentage = shown.percentage;
  out.percentageLabel = std::move(shown.percentageLabel);
  out.yourTotalLabel = std::move(shown.yourTotalLabel);
  out.deviceTotalLabel = std::move(shown.deviceTotalLabel);
}

// The fastest-solve record (`conundrumFastestTime`/`conundrumFastestWord`, `wordmixFastestTime`/
// `wordmixFastestWord`): whole seconds left at the submit. A solved round with more whole seconds
// left than the record becomes the record. True when the record changed. Unsolved rounds never
// count: an empty answer submitted at once is no fast solve.
bool takeFastestRecord(int& fastestTime, std::string& fastestWord, double secondsLeft,
                       std::string_view word, bool solved);

}  // namespace quorvalle::anagrams
