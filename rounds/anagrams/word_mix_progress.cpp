/*
 * Copies the word mix progress out of the shared state before a round is scored and writes the
 * scored result back afterwards. The snapshot serves twice: scoring starts from it, and the writer
 * compares the new values with it. The counters go through a store-if-changed call, while the
 * fastest solve is set outright outside free play.
 */
#include "rounds/anagrams/word_mix_progress.h"

#include "core/profile.h"
#include "rounds/common/round_steps.h"

namespace quorvalle::anagrams {

WordMixProgress wordMixProgress(const core::SharedState& s) {
  // dpercentage is set to 0 here instead of being read from the state, and a missing fastest word
  // becomes an empty string.
  const WordMixProgress own{.yourWordmixScore = s.yourWordmixScore,
                            .deviceWordmixScore = s.deviceWordmixScore,
                            .dpercentage = 0,
                            .wordmixSolved = s.wordmixSolved,
                            .wordmixNotSolved = s.wordmixNotSolved,
                            .wordmixFastestTime = s.wordmixFastestTime,
                            .wordmixFastestWord = s.wordmixFastestWord.value_or(""),
                            .wordmixBadges = s.wordmixBadges,
                            .totalBadges = s.totalBadges,
                            .streak = s.streak,
                            .yourGameScore = s.yourGameScore};
  return rounds::withRoundTotals(s, own);
}

void storeWordMixProgress(core::SharedState& s, PreferenceStore& prefs,
                          const WordMixProgress& before, const WordMixProgress& after,
                          bool outsideFreePlay) {
  rounds::takeRoundTotals(s, after);
  // Takes a pointer to the SharedState member, so one lambda serves all six counters. `old` has to
  // be the value from before scoring; passing the new value twice would look like no change.
  auto storeInt = [&](int32_t core::SharedState::*field, int value, int old) {
    core::setAndStoreIfChanged(s, prefs, field, value, old);
  };
  storeInt(&core::SharedState::yourWordmixScore, after.yourWordmixScore, before.yourWordmixScore);
  storeInt(&core::SharedState::deviceWordmixScore, after.deviceWordmixScore,
           before.deviceWordmixScore);
  storeInt(&core::SharedState::wordmixSolved, after.wordmixSolved, before.wordmixSolved);
  storeInt(&core::SharedState::wordmixNotSolved, after.wordmixNotSolved, before.wordmixNotSolved);
  storeInt(&core::SharedState::wordmixBadges, after.wordmixBadges, before.wordmixBadges);
  storeInt(&core::SharedState::totalBadges, after.totalBadges, before.totalBadges);
  // The fastest solve is stored after every round outside free play, changed or not.
  if (outsideFreePlay) {
    core::set(s, prefs, &core::SharedState::wordmixFastestTime, after.wordmixFastestTime);
    core::set(s, prefs, &core::SharedState::wordmixFastestWord, after.wordmixFastestWord);
  }
  // The win streak is the coin family's to advance (addCoins); a loss resets it in setScores.
}

}  // namespace quorvalle::anagrams
