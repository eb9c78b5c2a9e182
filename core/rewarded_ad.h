// The one rewarded advertisement every scene shares: created and loaded by the menu's first visit,
// shown by the rounds' reward buttons, replaced by a fresh one after every showing. Its events
// only write the shared state (the earned reward starts the count-up); they arrive on the main
// thread through the device's queue. Main thread only.
#pragma once

namespace quorvalle::engine {
class Device;
}

namespace quorvalle::core {

// Creates a new advertisement for the configured unit and starts loading it.
void createAndLoadRewardedAd(engine::Device& device);

// What a round's reward button does: shows the advertisement if it is loaded, otherwise makes a
// new one and shows nothing. To double a level-up reward, set doublingCoins first.
void showRewardedAd(engine::Device& device);

}  // namespace quorvalle::core
