// Repeating timers of one scene, driven by frame time. A timer first runs `delay` seconds after it
// starts, then every `period` seconds, until its handle is cancelled or destroyed or the scene
// goes away. When a frame covers several due steps they all run, in order, in that frame.
// Main thread only; a timer's callback may cancel its own timer or start others.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace quorvalle::engine {

class TimerSet;

// Move-only: cancels its timer when destroyed or reassigned.
class TimerHandle {
 public:
  TimerHandle() = default;
  TimerHandle(TimerHandle&& other) noexcept;
  TimerHandle& operator=(TimerHandle&& other) noexcept;
  ~TimerHandle() { cancel(); }

  void cancel();
  bool active() const;

 private:
  friend class TimerSet;
  struct Slot;
  explicit TimerHandle(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
  std::shared_ptr<Slot> slot_;
};

class TimerSet {
 public:
  TimerSet() = default;
  TimerSet(const TimerSet&) = delete;
  TimerSet& operator=(const TimerSet&) = delete;
  ~TimerSet() { cancelAll(); }

  // Requires: period > 0.
  [[nodiscard]] TimerHandle repeat(double delay, double period, std::function<void()> step);
  void advance(double dt);
  void cancelAll();
  size_t running() const;

 private:
  std::vector<std::shared_ptr<TimerHandle::Slot>> slots_;
};

struct TimerHandle::Slot {
  double nextAt;
  double period;
  std::function<void()> step;
  bool cancelled = false;
};

}  // namespace quorvalle::engine
