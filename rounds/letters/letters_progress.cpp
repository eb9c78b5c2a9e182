/*
 * Copies the letters round's progress out of the shared state for scoring, and afterwards writes
 * the scored result back to it and to the preferences. The caller keeps two snapshots, the one
 * read before scoring and the scored one, and the second function compares them to decide what to
 * store. Totals handled by the common round code go through rounds::withRoundTotals and
 * rounds::takeRoundTotals.
 */
#include "rounds/letters/letters_progress.h"

#include "core/profile.h"
#include "rounds/common/round_steps.h"

namespace quorvalle::letters {

LettersProgress lettersProgress(const core::SharedState& s, double dpercentage) {
  const LettersProgress own{
      .letterLevel = s.letterLevel,
      .yourLetterScore = s.yourLetterScore,
      .deviceLetterScore = s.deviceLetterScore,
      .dpercentage = dpercentage,
      .yourGameScore = s.yourGameScore,
      .letterBadges = s.letterBadges,
      .totalBadges = s.totalBadges,
      .longestWordSoFar = s.longestWordSoFar.value_or(""),
      .streak = s.streak,
      .totalCoins = s.totalCoins,
      .lastPlayedLetterChallenge = s.lastPlayedLetterChallenge,
      .lastPlayedAdvancedLetterChallenge = s.lastPlayedAdvancedLetterChallenge,
      .level1TipsShown = core::isOn(s.level1TipsShown),
      .lettersHallOfFameReached = core::isOn(s.lettersHallOfFameReached)};
  return rounds::withRoundTotals(s, own);
}

void storeLettersProgress(core::SharedState& s, PreferenceStore& prefs,
                          const LettersProgress& before, const LettersProgress& after) {
  rounds::takeRoundTotals(s, after);
  // A value equal to old is not written. For the two letter totals old is therefore passed as the
  // value plus one, 41 for a total of 40, which cannot match and forces the write.
  auto storeInt = [&](int32_t core::SharedState::*field, int value, int old) {
    core::setAndStoreIfChanged(s, prefs, field, value, old);
  };
  // The letter totals are stored after every round, the rest when they changed.
  storeInt(&core::SharedState::yourLetterScore, after.yourLetterScore, after.yourLetterScore + 1);
  storeInt(&core::SharedState::deviceLetterScore, after.deviceLetterScore,
           after.deviceLetterScore + 1);
  storeInt(&core::SharedState::letterLevel, after.letterLevel, before.letterLevel);
  storeInt(&core::SharedState::letterBadges, after.letterBadges, before.letterBadges);
  storeInt(&core::SharedState::totalBadges, after.totalBadges, before.totalBadges);
  storeInt(&core::SharedState::lastPlayedLetterChallenge, after.lastPlayedLetterChallenge,
           before.lastPlayedLetterChallenge);
  storeInt(&core::SharedState::lastPlayedAdvancedLetterChallenge,
           after.lastPlayedAdvancedLetterChallenge, before.lastPlayedAdvancedLetterChallenge);
  storeInt(&core::SharedState::totalCoins, after.totalCoins, before.totalCoins);
  // An unset longest word was read as an empty string, so if it is still empty after the round it
  // stays unset.
  if (after.longestWordSoFar != before.longestWordSoFar) {
    core::set(s, prefs, &core::SharedState::longestWordSoFar, after.longestWordSoFar);
  }
  // The flag only goes from off to on here; an after without it does not clear it.
  if (after.level1TipsShown && !before.level1TipsShown) {
    core::setFlag(s, prefs, &core::SharedState::level1TipsShown, true);
  }
  // The win streak is the coin family's to advance (addCoins); a draw or loss resets it.
}

}  // namespace quorvalle::letters
