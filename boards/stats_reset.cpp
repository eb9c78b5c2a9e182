/*
 * Resets statistics in the preference store and the shared state together, driven by tables that
 * pair a storage key with a SharedState member and its reset value. Both resets pass their entries
 * to apply(), which writes the store first and changes the state only if that succeeds. A false
 * result therefore means the state still holds its old figures.
 */
#include "boards/stats_reset.h"

#include <cassert>
#include <vector>

namespace quorvalle::boards {

namespace {

using S = core::SharedState;

// Builds an entry for a whole number. The null text member is what apply() tests to tell the two
// kinds apart. The value defaults to 0; the three levels pass 1, the level a player starts from
// after a reset.
constexpr StatisticReset i(const char* key, int32_t S::*field, int32_t value = 0) {
  return {key, field, nullptr, value};
}
// Builds an entry for a text, which apply() resets to an empty string; the 0 is not read.
constexpr StatisticReset t(const char* key, core::Text S::*field) { return {key, nullptr, field, 0}; }

// Everything "reset all" clears, in the order it is stored. The four overall totals keep the keys
// the rounds store them under ("yourScore", not "yourTotalScore").
constexpr StatisticReset kResetAll[] = {
    i("letterBadges", &S::letterBadges),
    t("longestWordSoFar", &S::longestWordSoFar),
    i("yourLetterScore", &S::yourLetterScore),
    i("deviceLetterScore", &S::deviceLetterScore),
    i("letterLevel", &S::letterLevel, 1),
    i("numberBadges", &S::numberBadges),
    i("numbersSolved", &S::numbersSolved),
    i("numbersNotSolved", &S::numbersNotSolved),
    i("yourNumberScore", &S::yourNumberScore),
    i("deviceNumberScore", &S::deviceNumberScore),
    i("numberLevel", &S::numberLevel, 1),
    i("wordmixBadges", &S::wordmixBadges),
    i("wordmixSolved", &S::wordmixSolved),
    i("wordmixNotSolved", &S::wordmixNotSolved),
    t("wordmixFastestWord", &S::wordmixFastestWord),
    i("wordmixFastestTime", &S::wordmixFastestTime),
    i("yourWordmixScore", &S::yourWordmixScore),
    i("deviceWordmixScore", &S::deviceWordmixScore),
    i("conundrumBadges", &S::conundrumBadges),
    t("conundrumFastestWord", &S::conundrumFastestWord),
    i("conundrumFastestTime", &S::conundrumFastestTime),
    i("conundrumsSolved", &S::conundrumsSolved),
    i("conundrumsNotSolved", &S::conundrumsNotSolved),
    i("yourConundrumScore", &S::yourConundrumScore),
    i("deviceConundrumScore", &S::deviceConundrumScore),
    i("conundrumLevel", &S::conundrumLevel, 1),
    i("comboBadges", &S::comboBadges),
    i("bestComboMatchScore", &S::bestComboMatchScore),
    i("yourTotalComboScore", &S::yourTotalComboScore),
    i("deviceTotalComboScore", &S::deviceTotalComboScore),
    i("totalBadges", &S::totalBadges),
    i("yourScore", &S::yourTotalScore),
    i("computerScore", &S::deviceTotalScore),
    i("freePlayYourScore", &S::freePlayYourTotalScore),
    i("freePlayComputerScore", &S::freePlayDeviceTotalScore),
};

// The per-level resets: the player's and the device's level score of each game type.
struct LevelScores {
  StatisticReset yours, devices;
};
// By game: letters, numbers, conundrum.
constexpr LevelScores kLevelScores[] = {
    {i("yourLetterScore", &S::yourLetterScore), i("deviceLetterScore", &S::deviceLetterScore)},
    {i("yourNumberScore", &S::yourNumberScore), i("deviceNumberScore", &S::deviceNumberScore)},
    {i("yourConundrumScore", &S::yourConundrumScore), i("deviceConundrumScore", &S::deviceConundrumScore)},
};

// Stores the entries as one batch, then copies them into the shared state.
bool apply(std::span<const StatisticReset> entries, S& state, PreferenceStore& store) {
  // One entry per statistic: letterLevel goes in with the value 1, longestWordSoFar with an empty
  // string.
  std::vector<PreferenceValue> batch;
  batch.reserve(entries.size());
  for (const auto& e : entries) {
    if (e.textField)
      batch.push_back({e.key, std::string()});
    else
      batch.push_back({e.key, e.value});
  }
  // Leaving here, before the loop below, keeps the state untouched when the store refuses the
  // batch.
  if (!store.setAll(batch)) return false;
  for (const auto& e : entries) {
    if (e.textField)
      state.*e.textField = "";
    else
      state.*e.intField = e.value;
  }
  return true;
}

}  // namespace

std::span<const StatisticReset> statisticsResetTable() { return kResetAll; }

bool resetLevelScores(Game game, S& state, PreferenceStore& store) {
  // The game's value is used directly as an index into the three pairs, so their order must match
  // the enum and callers must pass a game that has levels.
  assert(hasLevels(game) && "a game without levels?");
  const LevelScores& l = kLevelScores[static_cast<int>(game)];
  // Puts the pair side by side so apply() can take it as a span. Only these two scores go to 0;
  // the level, badges and overall totals stay.
  const StatisticReset both[] = {l.yours, l.devices};
  return apply(both, state, store);
}

bool resetAllStatistics(S& state, PreferenceStore& store) { return apply(kResetAll, state, store); }

}  // namespace quorvalle::boards
