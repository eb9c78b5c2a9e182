// The coin count-up: rewards of 20 and 50 coins are counted into the balance one coin per frame
// and the balance is stored when the count ends (what a purchase costs is rounds/common's
// spendCoins). Main thread only.
//
//   idle --startCountUp--> counting (one coin per frame: countUpStep) --coinCounter <= 0--> store, idle
//
// Coins are never lost: a second reward while counting adds to what is still to count, and
// settleCountUp() (quitting, or the profile about to be reloaded) pays and stores what is left.
#pragma once

#include "core/shared_state.h"
#include "platform/preference_store.h"

namespace quorvalle::core {

inline constexpr int kAdReward = 20;
inline constexpr int kDoubledReward = 50;

// Begins counting `coins` more into the balance (amount written before the flag).
void startCountUp(SharedState& state, int coins);

// An earned advertisement reward: 50 when doubling a level-up (and the doubling is used up),
// otherwise 20.
void rewardEarned(SharedState& state);

enum class CountUpStep { kIdle, kCounted, kStored };
// One frame of the count-up. kCounted: one coin moved (show the balance); kStored: the count
// ended this frame and "totalCoins" was stored.
CountUpStep countUpStep(SharedState& state, PreferenceStore& store);

// Pays every coin still to count at once and stores the balance; nothing when idle.
void settleCountUp(SharedState& state, PreferenceStore& store);

}  // namespace quorvalle::core
