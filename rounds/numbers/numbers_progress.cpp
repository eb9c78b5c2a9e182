/*
 * Carries the numbers round's progress between the shared state and a plain value that scoring can
 * work on. One function takes a snapshot of the state, the other writes a scored snapshot back to
 * the state and the preference store. Writing back needs the snapshots from before and after the
 * same round, because the earlier one decides whether most fields count as changed. Totals common
 * to rounds go through the rounds:: helpers in both directions.
 */
#include "rounds/numbers/numbers_progress.h"

#include "core/profile.h"
#include "rounds/common/round_steps.h"

namespace quorvalle::numbers {

NumbersProgress numbersProgress(const core::SharedState& s, double dpercentage) {
  const NumbersProgress own{
      .numberLevel = s.numberLevel,
      .yourNumberScore = s.yourNumberScore,
      .deviceNumberScore = s.deviceNumberScore,
      .dpercentage = dpercentage,
      .yourGameScore = s.yourGameScore,
      .numberBadges = s.numberBadges,
      .totalBadges = s.totalBadges,
      .numbersSolved = s.numbersSolved,
      .numbersNotSolved = s.numbersNotSolved,
      .streak = s.streak,
      .totalCoins = s.totalCoins,
      .lastPlayedNumberChallenge = s.lastPlayedNumberChallenge,
      .lastPlayedAdvancedNumberChallenge = s.lastPlayedAdvancedNumberChallenge,
      .lastPlayedSupremeNumberChallenge = s.lastPlayedSupremeNumberChallenge,
      .lastPlayedAdvancedSupremeNumberChallenge = s.lastPlayedAdvancedSupremeNumberChallenge,
      .level1TipsShown = core::isOn(s.level1TipsShown),
      .numbersHallOfFameReached = core::isOn(s.numbersHallOfFameReached)};
  // own leaves the free play totals unset; the helper gets the state as well, and what it returns
  // is the finished snapshot.
  return rounds::withRoundTotals(s, own);
}

void storeNumbersProgress(core::SharedState& s, PreferenceStore& prefs,
                          const NumbersProgress& before, const NumbersProgress& after) {
  rounds::takeRoundTotals(s, after);
  auto storeInt = [&](int32_t core::SharedState::*field, int value, int old) {
    core::setAndStoreIfChanged(s, prefs, field, value, old);
  };
  // The solved counts and the number totals are stored after every round, the rest when changed.
  storeInt(&core::SharedState::numbersSolved, after.numbersSolved, after.numbersSolved + 1);
  // An old value one above the new one can't equal it, so the count is stored even if the round
  // left it alone: 7 goes in with 8 as its old value.
  storeInt(&core::SharedState::numbersNotSolved, after.numbersNotSolved,
           after.numbersNotSolved + 1);
  // Free play compares with the snapshot, so 40 before and 40 after is skipped. Otherwise 40 is
  // stored again, with 41 as its old value.
  if (s.freePlay()) {
    storeInt(&core::SharedState::yourNumberScore, after.yourNumberScore, before.yourNumberScore);
    storeInt(&core::SharedState::deviceNumberScore, after.deviceNumberScore,
             before.deviceNumberScore);
  } else {
    storeInt(&core::SharedState::yourNumberScore, after.yourNumberScore, after.yourNumberScore + 1);
    storeInt(&core::SharedState::deviceNumberScore, after.deviceNumberScore,
             after.deviceNumberScore + 1);
  }
  storeInt(&core::SharedState::numberLevel, after.numberLevel, before.numberLevel);
  storeInt(&core::SharedState::numberBadges, after.numberBadges, before.numberBadges);
  storeInt(&core::SharedState::totalBadges, after.totalBadges, before.totalBadges);
  storeInt(&core::SharedState::lastPlayedNumberChallenge, after.lastPlayedNumberChallenge,
           before.lastPlayedNumberChallenge);
  storeInt(&core::SharedState::lastPlayedAdvancedNumberChallenge,
           after.lastPlayedAdvancedNumberChallenge, before.lastPlayedAdvancedNumberChallenge);
  storeInt(&core::SharedState::lastPlayedSupremeNumberChallenge,
           after.lastPlayedSupremeNumberChallenge, before.lastPlayedSupremeNumberChallenge);
  storeInt(&core::SharedState::lastPlayedAdvancedSupremeNumberChallenge,
           after.lastPlayedAdvancedSupremeNumberChallenge,
           before.lastPlayedAdvancedSupremeNumberChallenge);
  storeInt(&core::SharedState::totalCoins, after.totalCoins, before.totalCoins);
  // The flag only goes from off to on here; an after with it off doesn't clear it.
  if (after.level1TipsShown && !before.level1TipsShown) {
    core::setFlag(s, prefs, &core::SharedState::level1TipsShown, true);
  }
  // The win streak is the coin family's to advance (addCoins); a draw or loss resets it.
}

}  // namespace quorvalle::numbers
