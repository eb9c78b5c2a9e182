// FakeRewardedAds: an advertising provider whose events a test posts when it chooses. Test code
// only; main thread, as the interface.
#pragma once

#include "platform/rewarded_ads.h"

namespace quorvalle {

// Records every call; the test decides when and which events arrive (posted to the queue).
class FakeRewardedAds final : public RewardedAds {
 public:
  explicit FakeRewardedAds(MainThreadQueue& queue) : queue_(queue) {}

  void initialise(std::function<void()> done) override;
  void load(RewardedAdEvents events) override;
  bool isLoaded() const override { return loaded_; }
  void show() override;
  void advance(double) override {}
  bool isShowing() const override { return showing_; }
  double secondsLeft() const override { return showing_ ? 1 : 0; }

  // With failing shows, show() posts "failed to show" at once.
  void setShowFails(bool fails) { showFails_ = fails; }
  // Post the events of the current advertisement, as the provider would.
  void finishLoading();
  void earnReward(AdReward reward = {1, "coins"});
  void close();

  int initialiseCalls() const { return initialiseCalls_; }
  int loadCalls() const { return loadCalls_; }
  int showCalls() const { return showCalls_; }

 private:
  void post(std::function<void(const RewardedAdEvents&)> event);

  MainThreadQueue& queue_;
  std::shared_ptr<RewardedAdEvents> current_;
  bool loaded_ = false;
  bool showing_ = false;
  bool showFails_ = false;
  int initialiseCalls_ = 0;
  int loadCalls_ = 0;
  int showCalls_ = 0;
};

}  // namespace quorvalle
