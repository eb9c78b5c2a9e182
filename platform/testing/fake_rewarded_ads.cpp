/*
 * Turns a test's calls into provider events posted to the queue, each tied to the advertisement
 * that was current when it was posted. load() starts a new one, and finishLoading() must follow
 * before show() can succeed.
 */
#include "platform/testing/fake_rewarded_ads.h"

namespace quorvalle {

void FakeRewardedAds::post(std::function<void(const RewardedAdEvents&)> event) {
  // Held weakly, so events still queued for an advertisement are dropped once load() replaces it.
  // While an event runs, the lock keeps its object alive even if the handler calls load().
  std::weak_ptr<RewardedAdEvents> ad = current_;
  queue_.post([ad, event = std::move(event)] {
    if (auto events = ad.lock()) event(*events);
  });
}

void FakeRewardedAds::initialise(std::function<void()> done) {
  ++initialiseCalls_;
  queue_.post(std::move(done));
}

void FakeRewardedAds::load(RewardedAdEvents events) {
  ++loadCalls_;
  current_ = std::make_shared<RewardedAdEvents>(std::move(events));
  loaded_ = false;
  showing_ = false;
}

void FakeRewardedAds::show() {
  ++showCalls_;
  if (!loaded_ || showFails_) {
    post([](const RewardedAdEvents& e) {
      if (e.failedToShow) e.failedToShow("fake: show failed");
    });
    return;
  }
  // One load gives one show: another show() fails until finishLoading() runs again.
  loaded_ = false;
  showing_ = true;
  post([](const RewardedAdEvents& e) {
    if (e.opening) e.opening();
  });
}

void FakeRewardedAds::finishLoading() {
  loaded_ = true;
  post([](const RewardedAdEvents& e) {
    if (e.loaded) e.loaded();
  });
}

void FakeRewardedAds::earnReward(AdReward reward) {
  post([reward](const RewardedAdEvents& e) {
    if (e.earnedReward) e.earnedReward(reward);
  });
}

void FakeRewardedAds::close() {
  showing_ = false;
  post([](const RewardedAdEvents& e) {
    if (e.closed) e.closed();
  });
}

}  // namespace quorvalle
