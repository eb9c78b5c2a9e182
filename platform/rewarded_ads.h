// RewardedAds: the advertising provider whose rewarded advertisements the player may watch for
// coins. One advertisement at a time: load() replaces any earlier one. Main thread only; events
// reach the handlers through the MainThreadQueue, never from inside a call. SimulatedRewardedAds is
// the game's (a local full-screen panel timed by frame time, which the rounds draw).
//
//   load() --loadSeconds--> loaded --show()--> showing --showSeconds--> earned reward, closed
//     |                                 \--> failed to show (not loaded, or show failures on)
//     \-- load failures on, or no unit: stays unloaded (no event; the next load tries again)
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"

namespace quorvalle {

struct AdReward {
  double amount = 0;
  std::string type;
};

// The five events of one advertisement; any may be left empty.
struct RewardedAdEvents {
  std::function<void()> loaded;
  std::function<void()> opening;
  std::function<void(const std::string& message)> failedToShow;
  std::function<void(const AdReward&)> earnedReward;
  std::function<void()> closed;
};

class RewardedAds {
 public:
  virtual ~RewardedAds() = default;
  // Prepares the provider; `done` runs on the main thread when it is ready.
  virtual void initialise(std::function<void()> done) = 0;
  // Creates a new advertisement with these handlers and starts loading it. An earlier advertisement
  // is dropped: none of its events arrive any more, also those already on their way.
  virtual void load(RewardedAdEvents events) = 0;
  virtual bool isLoaded() const = 0;
  // Shows the loaded advertisement; "failed to show" when there is none.
  virtual void show() = 0;

  // Called by the device once per frame with the frame time; the provider's clock.
  virtual void advance(double seconds) = 0;
  // For the game's full-screen panel, drawn while an advertisement shows with the seconds left.
  virtual bool isShowing() const = 0;
  virtual double secondsLeft() const = 0;  // 0 when not showing
};

class SimulatedRewardedAds final : public RewardedAds {
 public:
  // Unit, timings and failure switches come from the configuration's [ads]; without a unit every
  // load stays unloaded, with a logged reason. `queue` and `log` must outlive this object.
  SimulatedRewardedAds(MainThreadQueue& queue, Log& log, const Config::Ads& settings);

  void initialise(std::function<void()> done) override;
  void load(RewardedAdEvents events) override;
  bool isLoaded() const override { return state_ == State::kLoaded; }
  void show() override;
  void advance(double seconds) override;
  bool isShowing() const override { return state_ == State::kShowing; }
  double secondsLeft() const override { return state_ == State::kShowing ? timeLeft_ : 0; }

  // Switch failures on or off at run time, as the configuration's loadFails / showFails do.
  void setLoadFails(bool fails) { settings_.loadFails = fails; }
  void setShowFails(bool fails) { settings_.showFails = fails; }

 private:
  enum class State { kNone, kLoading, kLoaded, kShowing, kDone };
  // Posts `event` for the current advertisement; dropped if another has replaced it by then.
  void post(std::function<void(const RewardedAdEvents&)> event);

  MainThreadQueue& queue_;
  Log& log_;
  Config::Ads settings_;
  State state_ = State::kNone;
  double timeLeft_ = 0;
  std::shared_ptr<RewardedAdEvents> current_;  // the handlers of the current advertisement
};

}  // namespace quorvalle
