/*
 * Turns the saved scores, levels and badge counts into the texts of the statistics screen, each
 * paired with the name of the control it is for. statsLines goes through the shared state section
 * by section and leaves the comparisons with the device to againstDeviceLine, which also gives the
 * percentage before truncation. The shared state is only read; results go back through return
 * values and the optional dpercentage.
 */
#include "boards/stats_lines.h"

namespace quorvalle::boards {

namespace {
constexpr const char* kAgainstDevice = "% against device ";
}  // namespace

AgainstDevice againstDeviceLine(int32_t yours, int32_t devices, PercentageGuard guard) {
  // A device figure of zero falls back under either guard, which also keeps the division below
  // from dividing by zero. The guards differ when the player has zero: 0 against 4 gives "0%"
  // under kDeviceNotZero, but the 100% fallback under kBothNotZero.
  const bool guarded = devices != 0 && (guard == PercentageGuard::kDeviceNotZero || yours != 0);
  // The fallback carries no percent, so a caller can tell it from a computed 100%.
  if (!guarded) return {std::string(kAgainstDevice) + "100%", std::nullopt};
  // 64-bit: yours * 100 cannot overflow, and N (a large score against a device's 1 goes past the
  // int range) is never squeezed into an int. Integer division truncates toward zero.
  const int64_t n = int64_t{yours} * 100 / int64_t{devices};
  // The text is truncated and the number is not: 7 against 3 gives "233%" and about 233.33.
  return {std::string(kAgainstDevice) + std::to_string(n) + "%", double(yours) * 100.0 / double(devices)};
}

std::vector<StatsLine> statsLines(const core::SharedState& s, double* dpercentage) {
  using G = PercentageGuard;
  std::vector<StatsLine> lines;
  auto plain = [&](const char* control, std::string text) { lines.push_back({control, std::move(text)}); };
  auto number = [&](const char* control, int32_t n) { plain(control, std::to_string(n)); };
  auto against = [&](const char* control, int32_t yours, int32_t devices, G guard) {
    AgainstDevice a = againstDeviceLine(yours, devices, guard);
    // Each computed percentage overwrites the one before, so the caller is left with the last in
    // line order: free play's, or an earlier one when free play fell back. If every line fell
    // back, the caller's value is untouched. Moving an against call can therefore change the
    // result; a null pointer is accepted.
    if (a.percent && dpercentage) *dpercentage = *a.percent;
    // The third field is set just for comparison lines; plain leaves it at its default.
    lines.push_back({control, std::move(a.line), true});
  };
  auto str = [](int32_t n) { return std::to_string(n); };

  plain("Letters", "Letters Level " + str(s.letterLevel));
  number("lettersbadgetotal", s.letterBadges);
  plain("longestWordSoFar", "Longest word so far " + s.longestWordSoFar.value_or(""));
  plain("letterScore", "Letter Score " + str(s.yourLetterScore));
  against("percentageAgainstDeviceLetters", s.yourLetterScore, s.deviceLetterScore, G::kDeviceNotZero);

  plain("Numbers", "Numbers Level " + str(s.numberLevel));
  number("numbersbadgetotal", s.numberBadges);
  plain("numberscore", "Number Score " + str(s.yourNumberScore));
  against("percentageAgainstDeviceNumbers", s.yourNumberScore, s.deviceNumberScore, G::kDeviceNotZero);
  plain("numbersaveragescore", "Perfect calculations " + str(s.numbersSolved));

  plain("Wordmix", "Wordmix ");
  number("wordmixbadgetotal", s.wordmixBadges);
  plain("fastestwordmixsolve",
        "Fastest Wordmix " + s.wordmixFastestWord.value_or("") + " " + str(s.wordmixFastestTime));
  plain("wordmixsolved", "Wordmix solved " + str(s.wordmixSolved));
  // The device takes every word mix the player does not solve.
  against("percentageAgainstDeviceWordmix", s.wordmixSolved, s.wordmixNotSolved, G::kDeviceNotZero);

  plain("Conundrum", "Conundrum Level " + str(s.conundrumLevel));
  number("conundrumbadgetotal", s.conundrumBadges);
  plain("conundrumscore", "Conundrum Score " + str(s.yourConundrumScore));
  plain("conundrumsolved", "Conundrums solved " + str(s.conundrumsSolved));
  against("percentageAgainstDeviceConundrum", s.yourConundrumScore, s.deviceConundrumScore, G::kBothNotZero);

  plain("Combo", "Combo");
  number("combobadgetotal", s.comboBadges);
  plain("noOfPerfectScores", "Perfect combo scores " + str(s.noOfPerfectScores));
  plain("bestComboMatchScore", "Best combo score " + str(s.bestComboMatchScore));
  against("percentageAgainstDeviceCombo", s.yourTotalComboScore, s.deviceTotalComboScore, G::kBothNotZero);

  number("totalbadgetotal", s.totalBadges);
  plain("yourtotal", "Your total " + str(s.yourTotalScore));
  plain("devicetotal", "Device total " + str(s.deviceTotalScore));
  against("percentageagainstdevicetotal", s.yourTotalScore, s.deviceTotalScore, G::kBothNotZero);
  plain("freeplayyourtotal", "Your free play total " + str(s.freePlayYourTotalScore));
  plain("freeplaydevicetotal", "Device free play total " + str(s.freePlayDeviceTotalScore));
  against("percentageagainstdevicefreeplay", s.freePlayYourTotalScore, s.freePlayDeviceTotalScore,
          G::kBothNotZero);
  return lines;
}

// One string with two line breaks, so the text that shows it needs room for three lines.
std::string levelsText(const core::SharedState& s) {
  return " Current Letter Level " + std::to_string(s.letterLevel) + " \n Current Number Level " +
         std::to_string(s.numberLevel) + " \n Current Conundrum Level " + std::to_string(s.conundrumLevel);
}

}  // namespace quorvalle::boards
