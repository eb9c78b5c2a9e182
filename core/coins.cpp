/*
 * Moves rewards into totalCoins through two shared fields: coinCounter holds what is still to pay
 * and gettingCoins says a count is running. The total is stored when the count ends, not per coin.
 */
#include "core/coins.h"
#include "core/profile.h"

#include <cmath>

namespace quorvalle::core {

void startCountUp(SharedState& state, int coins) {
  // A reward that arrives mid-count adds to what is left rather than replacing it.
  state.coinCounter = (state.gettingCoins ? std::max(0.f, state.coinCounter) : 0.f) + float(coins);
  state.gettingCoins = true;
}

void rewardEarned(SharedState& state) {
  int coins = kAdReward;
  if (state.doublingCoins) {
    coins = kDoubledReward;
    state.doublingCoins = false;
  }
  startCountUp(state, coins);
}

CountUpStep countUpStep(SharedState& state, PreferenceStore& store) {
  if (!state.gettingCoins) return CountUpStep::kIdle;
  // Tested before paying, so 20 coins take 20 counted calls and the 21st stores.
  if (state.coinCounter <= 0) {
    state.gettingCoins = false;
    core::store(state, store, &SharedState::totalCoins);
    return CountUpStep::kStored;
  }
  state.coinCounter -= 1;
  state.totalCoins += 1;
  return CountUpStep::kCounted;
}

void settleCountUp(SharedState& state, PreferenceStore& store) {
  if (!state.gettingCoins) return;
  // Rounding up matches the frame steps: 2.5 left pays 3 either way.
  state.totalCoins += int(std::ceil(std::max(0.f, state.coinCounter)));
  state.coinCounter = 0;
  state.gettingCoins = false;
  core::store(state, store, &SharedState::totalCoins);
}

}  // namespace quorvalle::core
