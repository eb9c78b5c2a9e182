// The player's profile in the preference store: loading every key into the shared state at the
// start of a menu visit, and storing the four all-time totals after a round. Every other profile
// value is stored by the step that changes it, at once. Main thread only.
#pragma once

#include "core/shared_state.h"
#include "platform/preference_store.h"

namespace quorvalle::core {

// Reads every profile key with its default; `displayname` takes a non-empty legacy "playerName";
// `totalBadges` is the sum of the five badge counters. Never writes to the store.
void getUserDefaults(SharedState& state, const PreferenceStore& store);

// Stores the four all-time totals under "yourScore", "computerScore", "freePlayYourScore" and
// "freePlayComputerScore".
void saveUserDefaults(const SharedState& state, PreferenceStore& store);

}  // namespace quorvalle::core
