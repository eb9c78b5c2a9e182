// The word mix round's progress between the shared state and the round's scoring: what a round
// reads of the profile and totals, and what it stores back through the profile's key table once
// it is scored. Main thread only (the shared state's).
#pragma once

#include "core/shared_state.h"
#include "platform/preference_store.h"
#include "rounds/anagrams/word_mix_scoring.h"

namespace quorvalle::anagrams {

// The progress as the shared state holds it.
WordMixProgress wordMixProgress(const core::SharedState& s);

// Everything the round changed, into the shared state and the profile, stored at once. The fastest
// solve is stored after every round outside free play (`outsideFreePlay`), changed or not.
void storeWordMixProgress(core::SharedState& s, PreferenceStore& prefs,
                          const WordMixProgress& before, const WordMixProgress& after,
                          bool outsideFreePlay);

}  // namespace quorvalle::anagrams
