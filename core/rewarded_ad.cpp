/*
 * Keeps a rewarded advertisement at hand: closing one loads the next, a request with none ready
 * loads one too, and an earned reward is passed on through the shared state.
 */
#include "core/rewarded_ad.h"

#include "core/coins.h"
#include "engine/device.h"
#include "platform/rewarded_ads.h"

namespace quorvalle::core {

void createAndLoadRewardedAd(engine::Device& device) {
  auto& log = device.log();
  RewardedAdEvents events;
  // The capture refers to the device's logger itself, not to the local name, so it still holds
  // after this function returns.
  events.loaded = [&log] { log.debug("HandleRewardedAdLoaded event received"); };
  events.opening = [&log] { log.debug("HandleRewardedAdOpening event received"); };
  events.failedToShow = [&log](const std::string&) {
    log.debug("HandleRewardedAdFailedToShow event received with message: ");
  };
  events.closed = [&device] {
    device.log().debug("HandleRewardedAdClosed event received");
    createAndLoadRewardedAd(device);
  };
  events.earnedReward = [&device](const AdReward& reward) {
    std::string amount = std::to_string(reward.amount);
    // For a floating-point amount std::to_string writes six decimals: "2.500000" becomes "2.5",
    // while "10.000000" becomes "10." and loses its point on the next line.
    amount.erase(amount.find_last_not_of('0') + 1);
    if (!amount.empty() && amount.back() == '.') amount.pop_back();
    device.log().debug("HandleRewardedAdRewarded event received for " + amount + " " + reward.type);
    rewardEarned(device.get<SharedState>());
  };
  device.get<RewardedAds>().load(std::move(events));
}

void showRewardedAd(engine::Device& device) {
  auto& ads = device.get<RewardedAds>();
  if (ads.isLoaded()) ads.show();
  else createAndLoadRewardedAd(device);
}

}  // namespace quorvalle::core
