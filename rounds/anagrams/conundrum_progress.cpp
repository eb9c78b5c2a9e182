/*
 * Moves a conundrum round's progress between the shared state and the scoring code. One function
 * takes a snapshot for scoring to work on, the other compares the snapshots from before and after
 * and writes the differences back. Totals common to all round games go through the rounds helpers
 * in both directions, while the conundrum and combo fields are handled here. A new progress field
 * therefore has to be added in both functions, or it is read but not stored.
 */
#include "rounds/anagrams/conundrum_progress.h"

#include "core/profile.h"
#include "rounds/common/round_steps.h"

namespace quorvalle::anagrams {

// The percentage comes in as an argument because the scene keeps it itself and does not read it
// from the shared state.
ConundrumProgress conundrumProgress(const core::SharedState& s, double dpercentage) {
  // Designated initialisers must follow the order in which the struct declares its fields, so a
  // new field goes in at its declared place. An unset fastest word is read as an empty string.
  const ConundrumProgress own{
      .conundrumLevel = s.conundrumLevel,
      .yourConundrumScore = s.yourConundrumScore,
      .deviceConundrumScore = s.deviceConundrumScore,
      .dpercentage = dpercentage,
      .conundrumsSolved = s.conundrumsSolved,
      .conundrumsNotSolved = s.conundrumsNotSolved,
      .conundrumFastestTime = s.conundrumFastestTime,
      .conundrumFastestWord = s.conundrumFastestWord.value_or(""),
      .conundrumBadges = s.conundrumBadges,
      .comboBadges = s.comboBadges,
      .totalBadges = s.totalBadges,
      .noOfPerfectScores = s.noOfPerfectScores,
      .yourTotalComboScore = s.yourTotalComboScore,
      .deviceTotalComboScore = s.deviceTotalComboScore,
      .bestComboMatchScore = s.bestComboMatchScore,
      .lastPlayedComboChallenge = s.lastPlayedComboChallenge,
      .lastPlayedAdvancedComboChallenge = s.lastPlayedAdvancedComboChallenge,
      .streak = s.streak,
      .yourGameScore = s.yourGameScore,
      .conundrumHallOfFameReached = core::isOn(s.conundrumHallOfFameReached)};
  // The game's own fields are filled first and then passed through the shared helper, the
  // counterpart of takeRoundTotals below.
  return rounds::withRoundTotals(s, own);
}

// The first snapshot must be a copy made before scoring. If both arguments held the same values,
// the comparisons below would find no change to store.
void storeConundrumProgress(core::SharedState& s, PreferenceStore& prefs,
                            const ConundrumProgress& before, const ConundrumProgress& after) {
  rounds::takeRoundTotals(s, after);
  // Takes a pointer to member, so one helper serves each int32_t field. The old value comes from
  // the snapshot and not from the state, which takeRoundTotals has just been given to update.
  auto storeInt = [&](int32_t core::SharedState::*field, int value, int old) {
    core::setAndStoreIfChanged(s, prefs, field, value, old);
  };
  storeInt(&core::SharedState::conundrumLevel, after.conundrumLevel, before.conundrumLevel);
  storeInt(&core::SharedState::yourConundrumScore, after.yourConundrumScore,
           before.yourConundrumScore);
  storeInt(&core::SharedState::deviceConundrumScore, after.deviceConundrumScore,
           before.deviceConundrumScore);
  storeInt(&core::SharedState::conundrumsSolved, after.conundrumsSolved, before.conundrumsSolved);
  storeInt(&core::SharedState::conundrumsNotSolved, after.conundrumsNotSolved,
           before.conundrumsNotSolved);
  storeInt(&core::SharedState::conundrumFastestTime, after.conundrumFastestTime,
           before.conundrumFastestTime);
  storeInt(&core::SharedState::conundrumBadges, after.conundrumBadges, before.conundrumBadges);
  storeInt(&core::SharedState::comboBadges, after.comboBadges, before.comboBadges);
  storeInt(&core::SharedState::totalBadges, after.totalBadges, before.totalBadges);
  storeInt(&core::SharedState::noOfPerfectScores, after.noOfPerfectScores,
           before.noOfPerfectScores);
  storeInt(&core::SharedState::yourTotalComboScore, after.yourTotalComboScore,
           before.yourTotalComboScore);
  storeInt(&core::SharedState::deviceTotalComboScore, after.deviceTotalComboScore,
           before.deviceTotalComboScore);
  storeInt(&core::SharedState::bestComboMatchScore, after.bestComboMatchScore,
           before.bestComboMatchScore);
  storeInt(&core::SharedState::lastPlayedComboChallenge, after.lastPlayedComboChallenge,
           before.lastPlayedComboChallenge);
  storeInt(&core::SharedState::lastPlayedAdvancedComboChallenge,
           after.lastPlayedAdvancedComboChallenge, before.lastPlayedAdvancedComboChallenge);
  // The word is a string and cannot go through the integer helper, so its comparison is written
  // out. With both snapshots empty, an unset word stays unset and does not become an empty string.
  if (after.conundrumFastestWord != before.conundrumFastestWord) {
    core::set(s, prefs, &core::SharedState::conundrumFastestWord, after.conundrumFastestWord);
  }
  // The win streak is the coin family's to advance (addCoins); a loss resets it in setScores.
}

}  // namespace quorvalle::anagrams
