// The conundrum round's progress between the shared state and the round's scoring: what a round
// reads of the profile and totals, and what it stores back through the profile's key table once
// it is scored. Main thread only (the shared state's).
#pragma once

#include "core/shared_state.h"
#include "platform/preference_store.h"
#include "rounds/anagrams/conundrum_scoring.h"

namespace quorvalle::anagrams {

// The progress as the shared state holds it.
ConundrumProgress conundrumProgress(const core::SharedState& s, double dpercentage);

// Everything the round changed, into the shared state and the profile, stored at once.
void storeConundrumProgress(core::SharedState& s, PreferenceStore& prefs,
                            const ConundrumProgress& before, const ConundrumProgress& after);

}  // namespace quorvalle::anagrams
