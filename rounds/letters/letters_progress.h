// The letters round's progress between the shared state and the round's scoring: what a round
// reads of the profile and totals, and what it stores back through the profile's key table once
// it is scored. Main thread only (the shared state's).
#pragma once

#include "core/shared_state.h"
#include "platform/preference_store.h"
#include "rounds/letters/letters_scoring.h"

namespace quorvalle::letters {

// The progress as the shared state holds it; `dpercentage` is the round scene's last percentage.
LettersProgress lettersProgress(const core::SharedState& s, double dpercentage);

// Everything the round changed, into the shared state and the profile, stored at once (the
// notices that follow only show). The win streak is the coin family's to advance.
void storeLettersProgress(core::SharedState& s, PreferenceStore& prefs,
                          const LettersProgress& before, const LettersProgress& after);

}  // namespace quorvalle::letters
