#include "platform/rewarded_ads.h"

namespace quorvalle {

namespace {

// What the simulated provider reports with every earned reward; the game logs it and pays its own
// amount.
const AdReward kSimulatedReward{1, "reward"};

}  // namespace

SimulatedRewardedAds::SimulatedRewardedAds(MainThreadQueue& queue, Log& log, const Config::Ads& settings)
    : queue_(queue), log_(log), settings_(settings) {}

void SimulatedRewardedAds::post(std::function<void(const RewardedAdEvents&)> event) {
  std::weak_ptr<RewardedAdEvents> ad = current_;
  queue_.post([ad, event = std::move(event)] {
    // A later load() replaced current_ and released the only owner: the event is stale.
    if (auto events = ad.lock()) event(*events);
  });
}

void SimulatedRewardedAds::initialise(std::function<void()> done) {
  if (!settings_.rewardedUnit) log_.info("rewarded ads: no ads.rewardedUnit configured; ads stay unloaded");
  queue_.post(std::move(done));
}

void SimulatedRewardedAds::load(RewardedAdEvents events) {
  current_ = std::make_shared<RewardedAdEvents>(std::move(events));
  if (!settings_.rewardedUnit) {
    state_ = State::kNone;
    log_.debug("rewarded ads: not loading, no unit configured");
    return;
  }
  state_ = State::kLoading;
  timeLeft_ = settings_.loadSeconds;
}

void SimulatedRewardedAds::show() {
  if (state_ != State::kLoaded || settings_.showFails) {
    const std::string message = state_ != State::kLoaded ? "the advertisement is not loaded"
                                                         : "showing is configured to fail";
    post([message](const RewardedAdEvents& e) {
      if (e.failedToShow) e.failedToShow(message);
    });
    return;
  }
  state_ = State::kShowing;
  timeLeft_ = settings_.showSeconds;
  post([](const RewardedAdEvents& e) {
    if (e.opening) e.opening();
  });
}

void SimulatedRewardedAds::advance(double seconds) {
  if (state_ != State::kLoading && state_ != State::kShowing) return;
  timeLeft_ -= seconds;
  if (timeLeft_ > 0) return;
  timeLeft_ = 0;
  if (state_ == State::kLoading) {
    if (settings_.loadFails) {
      state_ = State::kNone;  // no handler is told; the ad stays unloaded
      log_.debug("rewarded ads: load failed (configured to fail)");
      return;
    }
    state_ = State::kLoaded;
    post([](const RewardedAdEvents& e) {
      if (e.loaded) e.loaded();
    });
    return;
  }
  // The panel's time is up: the player has watched it through.
  state_ = State::kDone;
  post([](const RewardedAdEvents& e) {
    if (e.earnedReward) e.earnedReward(kSimulatedReward);
  });
  post([](const RewardedAdEvents& e) {
    if (e.closed) e.closed();
  });
}

}  // namespace quorvalle
